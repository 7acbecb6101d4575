<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Finds Zelk devices on the local network, sets their IP addresses and opens their web pages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceTableModel</name>
    <message>
        <source>IP Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Windows sockets initialization failed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelk::AboutDialog</name>
    <message>
        <source>The %1 program allows you to locate and configure your Zelk device. Most importantly it allows you to assign the initial IP address to make it available for use on the network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For more information, contact %1 at %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelk::AdapterDialog</name>
    <message>
        <source>Choose Adapter for Discovery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple network adapters have been found on your system. Choose the IP address of the adapter you would like to use for discovering Zelk devices. If you don&apos;t select an address one will be chosen automatically.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local IPv4 addresses</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelk::DeviceTableModel</name>
    <message>
        <source>Searching...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No devices found.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zelk::MainWindow</name>
    <message>
        <source>Zelk logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An IP address must be assigned to make your device available on the network. Select a device and press Set IP Address to set its address. 

For devices that have IP addresses already configured, press Configure to configure other properties.  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Configure...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Set IP Address...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the network exchange under way to end before searching again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
