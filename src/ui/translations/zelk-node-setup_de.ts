<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Finds Zelk devices on the local network, sets their IP addresses and opens their web pages.</source>
        <translation>Findet Zelk-Geräte im lokalen Netz, legt ihre IP-Adressen fest und öffnet ihre Webseiten.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>Show the windows in dark colours (the Fusion style with a dark palette), for a desktop whose dark theme Qt does not follow.</source>
        <translation>Zeigt die Fenster in dunklen Farben (der Stil Fusion mit einer dunklen Palette), für eine Arbeitsumgebung, deren dunklem Design Qt nicht folgt.</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Socket initialization failed: this program cannot make a network socket.</source>
        <translation>Die Socket-Initialisierung ist fehlgeschlagen: Dieses Programm kann keinen Netzwerk-Socket anlegen.</translation>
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
    <message>
        <source>No devices found? &quot;Why is a device missing?&quot; beside the status line says what stops the replies. A firewall must let in UDP from port %1: the section &quot;Running it on a real network&quot; of the README (%2) gives the rules.</source>
        <translation>Keine Geräte gefunden? „Warum fehlt ein Gerät?“ neben der Statuszeile sagt, was die Antworten aufhält. Eine Firewall muss eingehende UDP-Pakete von Port %1 zulassen: Der Abschnitt „Running it on a real network“ der README-Datei (%2) nennt die Regeln.</translation>
    </message>
</context>
<context>
    <name>zelk::AdapterChange</name>
    <message>
        <source>Discovery could not change to the adapter %1:</source>
        <translation>Die Suche konnte nicht zum Adapter %1 wechseln:</translation>
    </message>
    <message>
        <source>Discovery could not change to the adapter the system chooses:</source>
        <translation>Die Suche konnte nicht zu dem Adapter wechseln, den das System wählt:</translation>
    </message>
    <message>
        <source>It goes on through %1.</source>
        <translation>Sie läuft weiter über %1.</translation>
    </message>
    <message>
        <source>It goes on through the adapter the system chooses.</source>
        <translation>Sie läuft weiter über den Adapter, den das System wählt.</translation>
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
    <message>
        <source>The chosen adapter is used now, but it could not be remembered in %1: %2</source>
        <translation>Der gewählte Adapter wird jetzt verwendet, konnte aber nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>down</source>
        <translation>ausgeschaltet</translation>
    </message>
    <message>
        <source>no carrier</source>
        <translation>kein Link</translation>
    </message>
    <message>
        <source>no multicast</source>
        <translation>kein Multicast</translation>
    </message>
    <message>
        <source>&amp;Use this choice at every start without asking</source>
        <translation>Diese Wahl bei jedem Start ohne Nachfrage &amp;verwenden</translation>
    </message>
    <message>
        <source>All adapters</source>
        <translation>Alle Adapter</translation>
    </message>
    <message>
        <source>%1 - not usable: %2</source>
        <translation>%1 – nicht nutzbar: %2</translation>
    </message>
</context>
<context>
    <name>zelk::AutoRefresh</name>
    <message>
        <source>A&amp;uto (%1 s)</source>
        <translation>A&amp;uto (%1 s)</translation>
    </message>
    <message>
        <source>Search again every %1 seconds without clearing the list (setting Discovery/AutoRefreshSeconds); paused while a device is being changed</source>
        <translation>Alle %1 Sekunden erneut suchen, ohne die Liste zu leeren (Einstellung Discovery/AutoRefreshSeconds); pausiert, während ein Gerät geändert wird</translation>
    </message>
</context>
<context>
    <name>zelk::DeviceBookKeeper</name>
    <message>
        <source>The device book %1 is damaged and could not be kept aside:
%2

It is not written until it is moved away.</source>
        <translation>Das Gerätebuch %1 ist beschädigt und konnte nicht beiseitegelegt werden:
%2

Es wird nicht geschrieben, bis es verschoben ist.</translation>
    </message>
    <message>
        <source>The device book was damaged and has been kept as %1:
%2

A new book was started; labels and notes from the old one are in that file.</source>
        <translation>Das Gerätebuch war beschädigt und wurde als %1 aufbewahrt:
%2

Ein neues Buch wurde begonnen; Bezeichnungen und Notizen des alten stehen in jener Datei.</translation>
    </message>
    <message>
        <source>The device book could not be read:
%1

Labels and notes are kept only until the program ends.</source>
        <translation>Das Gerätebuch konnte nicht gelesen werden:
%1

Bezeichnungen und Notizen bleiben nur bis zum Ende des Programms erhalten.</translation>
    </message>
    <message>
        <source>The device book could not be saved:
%1

The file was left as it was.</source>
        <translation>Das Gerätebuch konnte nicht gespeichert werden:
%1

Die Datei blieb, wie sie war.</translation>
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
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Seen</source>
        <translation>Gesehen</translation>
    </message>
    <message>
        <source>two devices answered for this MAC</source>
        <translation>zwei Geräte haben für diese MAC geantwortet</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>answered on %1 and %2</source>
        <translation>antwortete über %1 und %2</translation>
    </message>
</context>
<context>
    <name>zelk::LabelEditing</name>
    <message>
        <source>&amp;Note on %1:</source>
        <translation>&amp;Notiz zu %1:</translation>
    </message>
</context>
<context>
    <name>zelk::LiveViewMarks</name>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>not seen since %1</source>
        <translation>nicht gesehen seit %1</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>not answering</source>
        <translation>antwortet nicht</translation>
    </message>
    <message>
        <source>last seen %1</source>
        <translation>zuletzt gesehen %1</translation>
    </message>
    <message>
        <source>New since the search before.</source>
        <translation>Neu seit der vorigen Suche.</translation>
    </message>
    <message>
        <source>Did not answer the last search; last answered at %1.</source>
        <translation>Hat auf die letzte Suche nicht geantwortet; zuletzt geantwortet um %1.</translation>
    </message>
    <message>
        <source>Remembered from an earlier search; did not answer this one.</source>
        <translation>Aus einer früheren Suche bekannt; hat auf diese nicht geantwortet.</translation>
    </message>
    <message>
        <source>Note: %1</source>
        <translation>Notiz: %1</translation>
    </message>
    <message>
        <source>address %1</source>
        <translation>Adresse %1</translation>
    </message>
    <message>
        <source>mask %1</source>
        <translation>Maske %1</translation>
    </message>
    <message>
        <source>gateway %1</source>
        <translation>Gateway %1</translation>
    </message>
    <message>
        <source>name &quot;%1&quot;</source>
        <translation>Name „%1“</translation>
    </message>
    <message>
        <source>product %1</source>
        <translation>Produkt %1</translation>
    </message>
    <message>
        <source>Before: %1</source>
        <translation>Vorher: %1</translation>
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
        <translation>Damit Ihr Gerät im Netz verfügbar wird, muss ihm eine IP-Adresse zugewiesen werden. Wählen Sie ein Gerät und klicken Sie auf IP-Adresse festlegen, um seine Adresse festzulegen.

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
        <translation>IP-Adre&amp;sse festlegen...</translation>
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
    <message>
        <source>Fi&amp;lter:</source>
        <translation>Fi&amp;lter:</translation>
    </message>
    <message>
        <source>Filter devices</source>
        <translation>Geräte filtern</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtern</translation>
    </message>
    <message>
        <source>Save list...</source>
        <translation>Liste speichern...</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Configure...</source>
        <translation>Konfigurieren...</translation>
    </message>
    <message>
        <source>Set IP Address...</source>
        <translation>IP-Adresse festlegen...</translation>
    </message>
    <message>
        <source>Copy IP address</source>
        <translation>IP-Adresse kopieren</translation>
    </message>
    <message>
        <source>Copy MAC address</source>
        <translation>MAC-Adresse kopieren</translation>
    </message>
    <message>
        <source>Copy row</source>
        <translation>Zeile kopieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Save list</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>The list could not be saved as %1:
%2

An existing file of that name was left as it was.</source>
        <translation>Die Liste konnte nicht als %1 gespeichert werden:
%2

Eine vorhandene Datei dieses Namens blieb unverändert.</translation>
    </message>
    <message>
        <source>Another action on a device is under way; this one is available again when it ends.</source>
        <translation>Eine andere Aktion an einem Gerät läuft gerade; diese ist wieder verfügbar, sobald sie endet.</translation>
    </message>
    <message>
        <source>IP, MAC, name, product or label</source>
        <translation>IP, MAC, Name, Produkt oder Bezeichnung</translation>
    </message>
    <message>
        <source>Shows the devices whose IP address, MAC address, name, product or label contains this text (Ctrl+F; Esc clears it)</source>
        <translation>Zeigt die Geräte, deren IP-Adresse, MAC-Adresse, Name, Produkt oder Bezeichnung diesen Text enthält (Strg+F; Esc leert das Feld)</translation>
    </message>
    <message>
        <source>Show re&amp;membered devices</source>
        <translation>&amp;Bekannte Geräte zeigen</translation>
    </message>
    <message>
        <source>Also list the devices of the device book that did not answer, greyed, with when they were last seen</source>
        <translation>Auch die Geräte des Gerätebuchs auflisten, die nicht geantwortet haben, ausgegraut, mit dem Zeitpunkt, zu dem sie zuletzt gesehen wurden</translation>
    </message>
    <message>
        <source>Edit Label...</source>
        <translation>Bezeichnung bearbeiten...</translation>
    </message>
    <message>
        <source>Edit Note...</source>
        <translation>Notiz bearbeiten...</translation>
    </message>
    <message>
        <source>Sort by column %1</source>
        <translation>Nach Spalte %1 sortieren</translation>
    </message>
    <message>
        <source>Histor&amp;y...</source>
        <translation>&amp;Verlauf...</translation>
    </message>
    <message>
        <source>Device %1 is not listed. Search for it with Refresh, then undo the change again.</source>
        <translation>Gerät %1 ist nicht aufgeführt. Suchen Sie es mit Aktualisieren und machen Sie die Änderung dann erneut rückgängig.</translation>
    </message>
    <message>
        <source>all adapters (none usable: the system&apos;s choice)</source>
        <translation>alle Adapter (keiner nutzbar: Wahl des Systems)</translation>
    </message>
    <message>
        <source>all adapters (%1)</source>
        <translation>alle Adapter (%1)</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Warten</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Filter leeren</translation>
    </message>
</context>
<context>
    <name>zelk::StatusLine</name>
    <message>
        <source>chosen by the system</source>
        <translation>vom System gewählt</translation>
    </message>
    <message>
        <source>Change &amp;Adapter...</source>
        <translation>Adapter &amp;wechseln...</translation>
    </message>
    <message>
        <source>Discovery status</source>
        <translation>Stand der Suche</translation>
    </message>
    <message>
        <source>Choose the adapter the next search goes out through</source>
        <translation>Den Adapter wählen, über den die nächste Suche läuft</translation>
    </message>
    <message>
        <source>Devices listed: %1, shown: %2</source>
        <translation>Geräte in der Liste: %1, angezeigt: %2</translation>
    </message>
    <message>
        <source>Devices listed: %1</source>
        <translation>Geräte in der Liste: %1</translation>
    </message>
    <message>
        <source>last search ended: %1</source>
        <translation>letzte Suche beendet: %1</translation>
    </message>
    <message>
        <source>devices ignored beyond the list&apos;s limit: %1</source>
        <translation>über die Grenze der Liste hinaus übergangene Geräte: %1</translation>
    </message>
    <message>
        <source>malformed replies: %1</source>
        <translation>fehlerhafte Antworten: %1</translation>
    </message>
    <message>
        <source>Adapter: %1</source>
        <translation>Adapter: %1</translation>
    </message>
    <message>
        <source>No device answered through the adapter chosen by the system.</source>
        <translation>Über den vom System gewählten Adapter hat kein Gerät geantwortet.</translation>
    </message>
    <message>
        <source>No device answered through the adapter %1.</source>
        <translation>Über den Adapter %1 hat kein Gerät geantwortet.</translation>
    </message>
    <message>
        <source>%1 new, %2 not answering</source>
        <translation>%1 neu, %2 antworten nicht</translation>
    </message>
    <message>
        <source>searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>per adapter: %1</source>
        <translation>je Adapter: %1</translation>
    </message>
    <message>
        <source>The search stopped after %1 s while devices were still answering; press Refresh to search again.</source>
        <translation>Die Suche endete nach %1 s, während noch Geräte antworteten; mit Aktualisieren erneut suchen.</translation>
    </message>
    <message>
        <source>The reply port %1 could not be bound (another program may hold it); the search listens on any port.</source>
        <translation>Der Antwort-Port %1 ließ sich nicht belegen (vielleicht belegt ihn ein anderes Programm); die Suche lauscht auf einem beliebigen Port.</translation>
    </message>
    <message>
        <source>Devices per adapter: %1</source>
        <translation>Geräte je Adapter: %1</translation>
    </message>
    <message>
        <source>&amp;Why is a device missing?</source>
        <translation>Warum &amp;fehlt ein Gerät?</translation>
    </message>
    <message>
        <source>A report on every adapter, the route and the firewall: what may stop the devices&apos; replies</source>
        <translation>Ein Bericht über jeden Adapter, die Route und die Firewall: was die Antworten der Geräte aufhalten kann</translation>
    </message>
    <message>
        <source>A firewall on this computer must let in UDP from port %1; &quot;Why is a device missing?&quot; says what stops the replies, and the section &quot;Running it on a real network&quot; of the README (%2) gives the rules.</source>
        <translation>Eine Firewall auf diesem Computer muss eingehende UDP-Pakete von Port %1 zulassen; „Warum fehlt ein Gerät?“ sagt, was die Antworten aufhält, und der Abschnitt „Running it on a real network“ der README-Datei (%2) nennt die Regeln.</translation>
    </message>
</context>
</TS>
