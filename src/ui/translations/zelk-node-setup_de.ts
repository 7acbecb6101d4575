<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Finds Zelk devices on the local network, sets their IP addresses and opens their web pages.</source>
        <translation>Findet Zelk-Geräte im lokalen Netz, setzt ihre IP-Adressen und öffnet ihre Webseiten.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Windows sockets initialization failed.</source>
        <translation>Die Initialisierung der Windows-Sockets ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>zelk::AboutDialog</name>
    <message>
        <source>The %1 program allows you to locate and configure your Zelk device. Most importantly it allows you to assign the initial IP address to make it available for use on the network.</source>
        <translation>Mit dem Programm %1 finden und konfigurieren Sie Ihr Zelk-Gerät. Vor allem können Sie ihm die erste IP-Adresse zuweisen, damit es im Netz verfügbar wird.</translation>
    </message>
    <message>
        <source>For more information, contact %1 at %2.</source>
        <translation>Weitere Informationen erhalten Sie von %1 unter %2.</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Application icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>zelk::AdapterDialog</name>
    <message>
        <source>Choose Adapter for Discovery</source>
        <translation>Netzwerkadapter für die Suche wählen</translation>
    </message>
    <message>
        <source>Multiple network adapters have been found on your system. Choose the IP address of the adapter you would like to use for discovering Zelk devices. If you don&apos;t select an address one will be chosen automatically.</source>
        <translation>Auf Ihrem System wurden mehrere Netzwerkadapter gefunden. Wählen Sie die IP-Adresse des Adapters, über den nach Zelk-Geräten gesucht werden soll. Wenn Sie keine Adresse wählen, wird automatisch eine gewählt.</translation>
    </message>
    <message>
        <source>Local IPv4 addresses</source>
        <translation>Lokale IPv4-Adressen</translation>
    </message>
</context>
<context>
    <name>zelk::DeviceTableModel</name>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>No devices found.</source>
        <translation>Keine Geräte gefunden.</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
</context>
<context>
    <name>zelk::MainWindow</name>
    <message>
        <source>Zelk logo</source>
        <translation>Zelk-Logo</translation>
    </message>
    <message>
        <source>An IP address must be assigned to make your device available on the network. Select a device and press Set IP Address to set its address. 

For devices that have IP addresses already configured, press Configure to configure other properties.  </source>
        <translation>Damit Ihr Gerät im Netz verfügbar wird, muss ihm eine IP-Adresse zugewiesen werden. Wählen Sie ein Gerät und klicken Sie auf IP-Adresse setzen, um seine Adresse festzulegen.

Für Geräte, die bereits eine IP-Adresse haben, klicken Sie auf Konfigurieren, um weitere Eigenschaften einzustellen.</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>&amp;Configure...</source>
        <translation>&amp;Konfigurieren...</translation>
    </message>
    <message>
        <source>&amp;Set IP Address...</source>
        <translation>IP-Adresse &amp;setzen...</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>Waiting for the network exchange under way to end before searching again.</source>
        <translation>Vor der neuen Suche wird auf das Ende des laufenden Netzwerkaustauschs gewartet.</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
</TS>
