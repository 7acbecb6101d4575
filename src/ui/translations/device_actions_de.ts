<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>zelk::AdapterLoss</name>
    <message>
        <source>The adapter %1 went away during the search.</source>
        <translation>Der Adapter %1 ist während der Suche verschwunden.</translation>
    </message>
    <message>
        <source>The adapter %1 went down during the search.</source>
        <translation>Der Adapter %1 wurde während der Suche deaktiviert.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its link during the search.</source>
        <translation>Der Adapter %1 hat während der Suche seine Verbindung verloren.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its address %2 during the search.</source>
        <translation>Der Adapter %1 hat während der Suche seine Adresse %2 verloren.</translation>
    </message>
    <message>
        <source>The adapter %1 went away during the address change.</source>
        <translation>Der Adapter %1 ist während der Adressänderung verschwunden.</translation>
    </message>
    <message>
        <source>The adapter %1 went down during the address change.</source>
        <translation>Der Adapter %1 wurde während der Adressänderung deaktiviert.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its link during the address change.</source>
        <translation>Der Adapter %1 hat während der Adressänderung seine Verbindung verloren.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its address %2 during the address change.</source>
        <translation>Der Adapter %1 hat während der Adressänderung seine Adresse %2 verloren.</translation>
    </message>
</context>
<context>
    <name>zelk::AddressConflictCheck</name>
    <message>
        <source>Another host on the network, with MAC %1, already answers at %2.</source>
        <translation>Ein anderer Rechner im Netzwerk, mit der MAC %1, antwortet bereits unter %2.</translation>
    </message>
    <message>
        <source>Checking whether another host on the network already uses %1.</source>
        <translation>Es wird geprüft, ob ein anderer Rechner im Netzwerk %1 bereits verwendet.</translation>
    </message>
    <message numerus="yes">
        <source>Checking whether other hosts on the network already use the %n addresses.</source>
        <translation>
            <numerusform>Es wird geprüft, ob andere Rechner im Netzwerk die Adresse bereits verwenden.</numerusform>
            <numerusform>Es wird geprüft, ob andere Rechner im Netzwerk die %n Adressen bereits verwenden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Two hosts with one address disturb each other. Send the settings anyway?</source>
        <translation>Zwei Rechner mit derselben Adresse stören einander. Die Einstellungen trotzdem senden?</translation>
    </message>
    <message>
        <source>Send Anyway</source>
        <translation>Trotzdem senden</translation>
    </message>
</context>
<context>
    <name>zelk::AddressEdit</name>
    <message>
        <source>Invalid entry: %1</source>
        <translation>Ungültige Eingabe: %1</translation>
    </message>
    <message>
        <source>Invalid entry</source>
        <translation>Ungültige Eingabe</translation>
    </message>
</context>
<context>
    <name>zelk::AddressProblem</name>
    <message>
        <source>not an IPv4 address</source>
        <translation>keine IPv4-Adresse</translation>
    </message>
    <message>
        <source>0.0.0.0 is no address for a device</source>
        <translation>0.0.0.0 ist keine Adresse für ein Gerät</translation>
    </message>
    <message>
        <source>255.255.255.255 is the broadcast address, no device&apos;s</source>
        <translation>255.255.255.255 ist die Broadcast-Adresse, keine Geräteadresse</translation>
    </message>
    <message>
        <source>a multicast address (224.0.0.0/4) is no device&apos;s</source>
        <translation>eine Multicast-Adresse (224.0.0.0/4) ist keine Geräteadresse</translation>
    </message>
    <message>
        <source>the prefix after / is not a number from 1 to 32</source>
        <translation>das Präfix nach / ist keine Zahl von 1 bis 32</translation>
    </message>
    <message>
        <source>not a subnet mask</source>
        <translation>keine Subnetzmaske</translation>
    </message>
    <message>
        <source>the mask differs from the prefix of the address</source>
        <translation>die Maske weicht vom Präfix der Adresse ab</translation>
    </message>
    <message>
        <source>not a gateway address</source>
        <translation>keine Gateway-Adresse</translation>
    </message>
</context>
<context>
    <name>zelk::BackgroundWait</name>
    <message>
        <source>At most %1 s left.</source>
        <translation>Höchstens noch %1 s.</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Warten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>zelk::BrowserOpener</name>
    <message>
        <source>%1 could not be started.</source>
        <translation>%1 konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>%1 ended abnormally.</source>
        <translation>%1 wurde abnormal beendet.</translation>
    </message>
    <message>
        <source>%1 ended with exit status %2.</source>
        <translation>%1 endete mit dem Exit-Status %2.</translation>
    </message>
</context>
<context>
    <name>zelk::BulkAssignDialog</name>
    <message numerus="yes">
        <source>Set IP Addresses of %n Devices</source>
        <translation>
            <numerusform>IP-Adresse eines Geräts festlegen</numerusform>
            <numerusform>IP-Adressen von %n Geräten festlegen</numerusform>
        </translation>
    </message>
    <message>
        <source>The devices get consecutive addresses from the first one on, in the order the list shows them, and the same subnet mask and default gateway.</source>
        <translation>Die Geräte erhalten aufeinanderfolgende Adressen ab der ersten, in der Reihenfolge der Liste, und dieselbe Subnetzmaske und dasselbe Standardgateway.</translation>
    </message>
    <message>
        <source>First IP address</source>
        <translation>Erste IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Default gateway</source>
        <translation>Standardgateway</translation>
    </message>
    <message>
        <source>&amp;First IP Address:</source>
        <translation>&amp;Erste IP-Adresse:</translation>
    </message>
    <message>
        <source>Subnet &amp;Mask:</source>
        <translation>Subnetz&amp;maske:</translation>
    </message>
    <message>
        <source>Default &amp;Gateway:</source>
        <translation>Standard&amp;gateway:</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Bisher</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Hinweise</translation>
    </message>
    <message>
        <source>&amp;Open Provisioning File...</source>
        <translation>Bereitstellungsdatei ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save as Provisioning File...</source>
        <translation>Als Bereitstellungsdatei &amp;speichern...</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Anwenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The addresses come from the fields above.</source>
        <translation>Die Adressen stammen aus den Feldern oben.</translation>
    </message>
    <message>
        <source>%1 is meant for more than one device.</source>
        <translation>%1 ist für mehr als ein Gerät vorgesehen.</translation>
    </message>
    <message>
        <source>No listed device has this MAC address.</source>
        <translation>Kein aufgeführtes Gerät hat diese MAC-Adresse.</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 is larger than a provisioning file can be (%2 MiB).</source>
        <translation>%1 ist größer, als eine Bereitstellungsdatei sein kann (%2 MiB).</translation>
    </message>
    <message numerus="yes">
        <source>%1 holds %n error(s); nothing was loaded:</source>
        <translation>
            <numerusform>%1 enthält einen Fehler; nichts wurde geladen:</numerusform>
            <numerusform>%1 enthält %n Fehler; nichts wurde geladen:</numerusform>
        </translation>
    </message>
    <message>
        <source>The addresses come from %1.</source>
        <translation>Die Adressen stammen aus %1.</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Open Provisioning File</source>
        <translation>Bereitstellungsdatei öffnen</translation>
    </message>
    <message>
        <source>Provisioning files (*.csv);;All files (*)</source>
        <translation>Bereitstellungsdateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save as Provisioning File</source>
        <translation>Als Bereitstellungsdatei speichern</translation>
    </message>
</context>
<context>
    <name>zelk::BulkAssignment</name>
    <message numerus="yes">
        <source>Set IP Addresses of %n Devices</source>
        <translation>
            <numerusform>IP-Adresse eines Geräts festlegen</numerusform>
            <numerusform>IP-Adressen von %n Geräten festlegen</numerusform>
        </translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>New Address</source>
        <translation>Neue Adresse</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>&amp;Cancel After This Device</source>
        <translation>Nach diesem Gerät a&amp;bbrechen</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>K&amp;opieren</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>&amp;Speichern...</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>Sch&amp;ließen</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>sending...</source>
        <translation>wird gesendet...</translation>
    </message>
    <message>
        <source>accepted, not yet verified</source>
        <translation>angenommen, noch nicht bestätigt</translation>
    </message>
    <message>
        <source>verified: answers at %1</source>
        <translation>bestätigt: antwortet unter %1</translation>
    </message>
    <message>
        <source>unverified: accepted, but does not answer any more</source>
        <translation>nicht bestätigt: angenommen, antwortet aber nicht mehr</translation>
    </message>
    <message>
        <source>unverified: accepted, but answers with %1</source>
        <translation>nicht bestätigt: angenommen, antwortet aber mit %1</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>unreadable answer</source>
        <translation>unlesbare Antwort</translation>
    </message>
    <message>
        <source>conflicting answers</source>
        <translation>widersprüchliche Antworten</translation>
    </message>
    <message>
        <source>network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>not sent: no listed device has this MAC address</source>
        <translation>nicht gesendet: kein aufgeführtes Gerät hat diese MAC-Adresse</translation>
    </message>
    <message>
        <source>not sent (cancelled)</source>
        <translation>nicht gesendet (abgebrochen)</translation>
    </message>
    <message>
        <source>Device %1 of %2: %3</source>
        <translation>Gerät %1 von %2: %3</translation>
    </message>
    <message>
        <source>About %1 s left.</source>
        <translation>Noch etwa %1 s.</translation>
    </message>
    <message>
        <source>Stopping after this device...</source>
        <translation>Nach diesem Gerät wird angehalten...</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n devices took their new settings.</source>
        <translation>
            <numerusform>%1 von einem Gerät hat die neuen Einstellungen übernommen.</numerusform>
            <numerusform>%1 von %n Geräten haben die neuen Einstellungen übernommen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The changes were not recorded in the history: %1</source>
        <translation>Die Änderungen wurden nicht im Verlauf festgehalten: %1</translation>
    </message>
    <message>
        <source>Save Results</source>
        <translation>Ergebnisse speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>zelk::ChangeVerifier</name>
    <message>
        <source>Device %1 now answers at %2.</source>
        <translation>Gerät %1 antwortet jetzt unter %2.</translation>
    </message>
    <message>
        <source>%1, mask %2</source>
        <translation>%1, Maske %2</translation>
    </message>
    <message>
        <source>%1, gateway %2</source>
        <translation>%1, Gateway %2</translation>
    </message>
    <message>
        <source>The device accepted the settings, but it answers with %1.</source>
        <translation>Das Gerät hat die Einstellungen angenommen, antwortet aber mit %1.</translation>
    </message>
    <message>
        <source>The device accepted the settings, but it does not answer any more.</source>
        <translation>Das Gerät hat die Einstellungen angenommen, antwortet aber nicht mehr.</translation>
    </message>
    <message>
        <source>Giving device %1 time to move to %2.</source>
        <translation>Gerät %1 bekommt Zeit, zu %2 zu wechseln.</translation>
    </message>
    <message>
        <source>Searching for device %1 at %2, to see whether it took its new settings.</source>
        <translation>Gerät %1 wird unter %2 gesucht, um zu sehen, ob es die neuen Einstellungen übernommen hat.</translation>
    </message>
    <message numerus="yes">
        <source>Giving the %n devices time to move to their new addresses.</source>
        <translation>
            <numerusform>Das Gerät bekommt Zeit, zu seiner neuen Adresse zu wechseln.</numerusform>
            <numerusform>Die %n Geräte bekommen Zeit, zu ihren neuen Adressen zu wechseln.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Searching for the %n devices, to see whether they took their new settings.</source>
        <translation>
            <numerusform>Das Gerät wird gesucht, um zu sehen, ob es die neuen Einstellungen übernommen hat.</numerusform>
            <numerusform>Die %n Geräte werden gesucht, um zu sehen, ob sie die neuen Einstellungen übernommen haben.</numerusform>
        </translation>
    </message>
    <message>
        <source>The change was not recorded in the history: %1</source>
        <translation>Die Änderung wurde nicht im Verlauf festgehalten: %1</translation>
    </message>
</context>
<context>
    <name>zelk::DeviceActions</name>
    <message>
        <source>The default device password of %1 (key Device/DefaultPassword) was not sent, because %2. Type the device&apos;s password in the next window, or correct the setting.</source>
        <translation>Das Standard-Gerätepasswort aus %1 (Schlüssel Device/DefaultPassword) wurde nicht gesendet, weil %2. Geben Sie das Passwort des Geräts im nächsten Fenster ein oder korrigieren Sie die Einstellung.</translation>
    </message>
    <message>
        <source>Waiting for device %1 to confirm its new settings.
The request went to %2, UDP port %3.</source>
        <translation>Warten, bis Gerät %1 seine neuen Einstellungen bestätigt.
Die Anfrage ging an %2, UDP-Port %3.</translation>
    </message>
    <message>
        <source>Waiting for the device search under way to end before the new settings go to device %1.</source>
        <translation>Warten auf das Ende der laufenden Gerätesuche, bevor die neuen Einstellungen an Gerät %1 gehen.</translation>
    </message>
    <message>
        <source>The new settings were sent to device %1, but the wait for its answer was cancelled: whether the device took them is not known.</source>
        <translation>Die neuen Einstellungen wurden an Gerät %1 gesendet, aber das Warten auf seine Antwort wurde abgebrochen: Ob das Gerät sie übernommen hat, ist nicht bekannt.</translation>
    </message>
    <message>
        <source>The device is not responding.</source>
        <translation>Das Gerät antwortet nicht.</translation>
    </message>
    <message>
        <source>Its address 0.0.0.0 names no device, so it was not tried.</source>
        <translation>Seine Adresse 0.0.0.0 bezeichnet kein Gerät, daher wurde sie nicht versucht.</translation>
    </message>
    <message>
        <source>Giving device %1 time to move to %2.</source>
        <translation>Gerät %1 bekommt Zeit, zu %2 zu wechseln.</translation>
    </message>
    <message>
        <source>Device %1 answers at %2. Waiting for the device search under way to end before searching again.</source>
        <translation>Gerät %1 antwortet unter %2. Warten auf das Ende der laufenden Gerätesuche, bevor erneut gesucht wird.</translation>
    </message>
    <message>
        <source>Waiting for device %1 to answer at %2, TCP port %3.</source>
        <translation>Warten, bis Gerät %1 unter %2, TCP-Port %3, antwortet.</translation>
    </message>
    <message>
        <source>No connection to %1, TCP port %2, in %3 s of trying.</source>
        <translation>Keine Verbindung zu %1, TCP-Port %2, nach %3 s Versuchen.</translation>
    </message>
    <message>
        <source>Failed to set IP address.

The device may not support remote ip setting.  Upgrade firmware and try again.

Error code: %1</source>
        <translation>Die IP-Adresse konnte nicht festgelegt werden.

Das Gerät unterstützt das Festlegen der IP-Adresse über das Netz möglicherweise nicht.  Aktualisieren Sie die Firmware und versuchen Sie es erneut.

Fehlercode: %1</translation>
    </message>
    <message>
        <source>Failed to set IP address. Error code: %1</source>
        <translation>Die IP-Adresse konnte nicht festgelegt werden. Fehlercode: %1</translation>
    </message>
    <message>
        <source>conflicting answers from %1 and %2: the device may not have taken the settings</source>
        <translation>widersprüchliche Antworten von %1 und %2: das Gerät hat die Einstellungen möglicherweise nicht übernommen</translation>
    </message>
    <message>
        <source>Configuring the properties requires a web browser. A browser could not be found. If you do have a browser you can enter the following address yourself to configure the device: %1.</source>
        <translation>Zum Konfigurieren der Eigenschaften ist ein Webbrowser nötig. Es wurde kein Browser gefunden. Wenn Sie einen Browser haben, können Sie die folgende Adresse selbst eingeben, um das Gerät zu konfigurieren: %1.</translation>
    </message>
    <message>
        <source>The default device password of %1 (key Device/DefaultPassword) was not sent, because %2. Correct the setting, then try again.</source>
        <translation>Das Standard-Gerätekennwort aus %1 (Schlüssel Device/DefaultPassword) wurde nicht gesendet, weil %2. Korrigieren Sie die Einstellung und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>zelk::Diagnosis</name>
    <message>
        <source>up</source>
        <translation>aktiv</translation>
    </message>
    <message>
        <source>down</source>
        <translation>inaktiv</translation>
    </message>
    <message>
        <source>carrier</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>no carrier</source>
        <translation>keine Verbindung</translation>
    </message>
    <message>
        <source>multicast</source>
        <translation>Multicast</translation>
    </message>
    <message>
        <source>no multicast</source>
        <translation>kein Multicast</translation>
    </message>
    <message>
        <source>loopback</source>
        <translation>Loopback</translation>
    </message>
    <message>
        <source>loopback: no device is there</source>
        <translation>Loopback: Dort ist kein Gerät</translation>
    </message>
    <message>
        <source>it is down</source>
        <translation>die Schnittstelle ist inaktiv</translation>
    </message>
    <message>
        <source>no carrier: no cable, or nothing at its other end</source>
        <translation>keine Verbindung: kein Kabel, oder nichts am anderen Ende</translation>
    </message>
    <message>
        <source>it cannot send multicast</source>
        <translation>sie kann kein Multicast senden</translation>
    </message>
    <message>
        <source>it is not one of the adapters chosen</source>
        <translation>sie gehört nicht zu den gewählten Adaptern</translation>
    </message>
    <message>
        <source>its socket could not be set up (%1)</source>
        <translation>ihr Socket ließ sich nicht einrichten (%1)</translation>
    </message>
    <message>
        <source>more adapters than one search can tell apart</source>
        <translation>mehr Adapter, als eine Suche unterscheiden kann</translation>
    </message>
    <message>
        <source>it was not there when the search began</source>
        <translation>sie war bei Beginn der Suche noch nicht da</translation>
    </message>
    <message>
        <source>no search has ended yet</source>
        <translation>noch keine Suche ist beendet</translation>
    </message>
    <message>
        <source>The system&apos;s routing (no adapter of its own)</source>
        <translation>Das Routing des Systems (ohne eigenen Adapter)</translation>
    </message>
    <message>
        <source>Interface %1</source>
        <translation>Schnittstelle %1</translation>
    </message>
    <message>
        <source>Address: %1</source>
        <translation>Adresse: %1</translation>
    </message>
    <message>
        <source>State: %1</source>
        <translation>Zustand: %1</translation>
    </message>
    <message>
        <source>Searched: yes</source>
        <translation>Durchsucht: ja</translation>
    </message>
    <message>
        <source>Searched: no (%1)</source>
        <translation>Durchsucht: nein (%1)</translation>
    </message>
    <message>
        <source>Requests sent: %1; one could not be sent: %2</source>
        <translation>Anfragen gesendet: %1; eine ließ sich nicht senden: %2</translation>
    </message>
    <message>
        <source>Requests sent: %1</source>
        <translation>Anfragen gesendet: %1</translation>
    </message>
    <message>
        <source>Replies stored: %1, malformed: %2, ignored: %3</source>
        <translation>Antworten gespeichert: %1, fehlerhaft: %2, ignoriert: %3</translation>
    </message>
    <message>
        <source>To let the replies in from %1:</source>
        <translation>So werden die Antworten aus %1 zugelassen:</translation>
    </message>
    <message>
        <source>none found</source>
        <translation>keine gefunden</translation>
    </message>
    <message>
        <source>family %1, table %2, chain %3: %4</source>
        <translation>Familie %1, Tabelle %2, Kette %3: %4</translation>
    </message>
    <message>
        <source>(the rule is in chain %1)</source>
        <translation>(die Regel steht in Kette %1)</translation>
    </message>
    <message>
        <source>(handle %1)</source>
        <translation>(Handle %1)</translation>
    </message>
    <message>
        <source>it takes root or CAP_NET_ADMIN</source>
        <translation>dazu braucht es root oder CAP_NET_ADMIN</translation>
    </message>
    <message>
        <source>nft is not installed</source>
        <translation>nft ist nicht installiert</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Firewall: the nftables rules were read; none of them drops the replies.</source>
        <translation>Firewall: Die nftables-Regeln wurden gelesen; keine verwirft die Antworten.</translation>
    </message>
    <message>
        <source>Firewall: the nftables rules were read; these drop the replies:</source>
        <translation>Firewall: Die nftables-Regeln wurden gelesen; diese verwerfen die Antworten:</translation>
    </message>
    <message>
        <source>Firewall: the rules could not be read (%1).</source>
        <translation>Firewall: Die Regeln ließen sich nicht lesen (%1).</translation>
    </message>
    <message>
        <source>Firewall services active: %1</source>
        <translation>Aktive Firewall-Dienste: %1</translation>
    </message>
    <message>
        <source>No device answered: the network searched may hold none, or their replies are stopped on the way (see the firewall above).</source>
        <translation>Kein Gerät hat geantwortet: Im durchsuchten Netz ist vielleicht keines, oder ihre Antworten werden unterwegs aufgehalten (siehe die Firewall oben).</translation>
    </message>
    <message>
        <source>The firewall drops the replies: family %1, table %2, chain %3 (%4). The commands above let them in.</source>
        <translation>Die Firewall verwirft die Antworten: Familie %1, Tabelle %2, Kette %3 (%4). Die Befehle oben lassen sie zu.</translation>
    </message>
    <message>
        <source>The firewall&apos;s rules could not be read; active firewall services: %1. As root, sudo zelkctl doctor reads them.</source>
        <translation>Die Regeln der Firewall ließen sich nicht lesen; aktive Firewall-Dienste: %1. Als root liest sudo zelkctl doctor sie.</translation>
    </message>
    <message>
        <source>Another program holds the reply port %1 (%2); the search listened on any port instead.</source>
        <translation>Ein anderes Programm belegt den Antwortport %1 (%2); die Suche hat stattdessen auf einem beliebigen Port empfangen.</translation>
    </message>
    <message>
        <source>The adapter %1 disappeared during the search.</source>
        <translation>Der Adapter %1 ist während der Suche verschwunden.</translation>
    </message>
    <message>
        <source>The search stopped after %1 s while devices were still answering; search again, or let it last longer (Discovery/MaxSeconds, zelkctl list --wait).</source>
        <translation>Die Suche endete nach %1 s, während noch Geräte antworteten; suchen Sie erneut, oder lassen Sie sie länger dauern (Discovery/MaxSeconds, zelkctl list --wait).</translation>
    </message>
    <message>
        <source>No request could be sent through %1 (%2).</source>
        <translation>Über %1 ließ sich keine Anfrage senden (%2).</translation>
    </message>
    <message>
        <source>No adapter is usable (up, with carrier and multicast, not loopback): the search went by the system&apos;s routing.</source>
        <translation>Kein Adapter ist nutzbar (aktiv, mit Verbindung und Multicast, kein Loopback): Die Suche ging über das Routing des Systems.</translation>
    </message>
    <message>
        <source>No route leads to 224.0.5.128: a search without a chosen adapter sends nothing (a default route, or ip route add 224.0.0.0/4 dev ADAPTER, gives one).</source>
        <translation>Keine Route führt zu 224.0.5.128: Eine Suche ohne gewählten Adapter sendet nichts (eine Standardroute oder ip route add 224.0.0.0/4 dev ADAPTER schafft eine).</translation>
    </message>
    <message>
        <source>%1 datagrams came back that were no discovery replies (malformed, or of another kind).</source>
        <translation>Datagramme, die keine Suchantworten waren (fehlerhaft oder anderer Art): %1.</translation>
    </message>
    <message>
        <source>Devices found in the last search: %1</source>
        <translation>Bei der letzten Suche gefundene Geräte: %1</translation>
    </message>
    <message>
        <source>No search has ended yet.</source>
        <translation>Noch keine Suche ist beendet.</translation>
    </message>
    <message>
        <source>Replies come back to: any port (Discovery/ReplyPort is 0)</source>
        <translation>Antworten kommen an: einen beliebigen Port (Discovery/ReplyPort ist 0)</translation>
    </message>
    <message>
        <source>Replies come back to: UDP port %1 (Discovery/ReplyPort)</source>
        <translation>Antworten kommen an: UDP-Port %1 (Discovery/ReplyPort)</translation>
    </message>
    <message>
        <source>Route for %1 without a chosen adapter: %2</source>
        <translation>Route für %1 ohne gewählten Adapter: %2</translation>
    </message>
    <message>
        <source>Route for %1 without a chosen adapter: none</source>
        <translation>Route für %1 ohne gewählten Adapter: keine</translation>
    </message>
    <message>
        <source>Findings: none.</source>
        <translation>Befunde: keine.</translation>
    </message>
    <message>
        <source>Findings:</source>
        <translation>Befunde:</translation>
    </message>
    <message>
        <source>Another program holds the reply port %1 (%2): %3; the search listened on any port instead.</source>
        <translation>Ein anderes Programm belegt den Antwort-Port %1 (%2): %3; die Suche hat stattdessen auf einem beliebigen Port empfangen.</translation>
    </message>
    <message>
        <source>The adapter %1 went away during the search.</source>
        <translation>Der Adapter %1 ist während der Suche verschwunden.</translation>
    </message>
    <message>
        <source>The adapter %1 went down during the search.</source>
        <translation>Der Adapter %1 wurde während der Suche deaktiviert.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its link during the search.</source>
        <translation>Der Adapter %1 hat während der Suche seine Verbindung verloren.</translation>
    </message>
    <message>
        <source>The adapter %1 lost its address during the search.</source>
        <translation>Der Adapter %1 hat während der Suche seine Adresse verloren.</translation>
    </message>
    <message>
        <source>the search went by the system&apos;s routing (below)</source>
        <translation>die Suche ging über das Routing des Systems (unten)</translation>
    </message>
</context>
<context>
    <name>zelk::DiagnosisDialog</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Why is a device missing?</source>
        <translation>Warum fehlt ein Gerät?</translation>
    </message>
    <message>
        <source>What the last search saw, and what may stop the replies:</source>
        <translation>Was die letzte Suche gesehen hat und was die Antworten aufhalten kann:</translation>
    </message>
    <message>
        <source>Diagnosis report</source>
        <translation>Diagnosebericht</translation>
    </message>
    <message>
        <source>Copy the whole report to the clipboard</source>
        <translation>Den ganzen Bericht in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Reading this computer&apos;s interfaces and its firewall rules...</source>
        <translation>Die Schnittstellen und Firewall-Regeln dieses Computers werden gelesen...</translation>
    </message>
</context>
<context>
    <name>zelk::HistoryDialog</name>
    <message>
        <source>%1, mask %2, gateway %3</source>
        <translation>%1, Maske %2, Gateway %3</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>bestätigt</translation>
    </message>
    <message>
        <source>unverified: does not answer any more</source>
        <translation>nicht bestätigt: antwortet nicht mehr</translation>
    </message>
    <message>
        <source>unverified: answers with %1</source>
        <translation>nicht bestätigt: antwortet mit %1</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>not known (cancelled)</source>
        <translation>unbekannt (abgebrochen)</translation>
    </message>
    <message>
        <source>conflicting answers</source>
        <translation>widersprüchliche Antworten</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>Filter changes</source>
        <translation>Änderungen filtern</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Änderungen</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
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
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) of %1 could not be read and are left out.</source>
        <translation>
            <numerusform>Eine Zeile von %1 konnte nicht gelesen werden und fehlt.</numerusform>
            <numerusform>%n Zeilen von %1 konnten nicht gelesen werden und fehlen.</numerusform>
        </translation>
    </message>
    <message>
        <source>No change has been made yet (%1).</source>
        <translation>Es wurde noch keine Änderung vorgenommen (%1).</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Undo Change...</source>
        <translation>Änderung &amp;rückgängig machen...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>zelk::PasswordDialog</name>
    <message>
        <source>Enter Password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Enter the password for the device</source>
        <translation>Geben Sie das Passwort des Geräts ein</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Device: %1</source>
        <translation>Gerät: %1</translation>
    </message>
    <message>
        <source>A device password has at most %1 bytes; the field takes no more.</source>
        <translation>Ein Gerätepasswort hat höchstens %1 Bytes; das Feld nimmt nicht mehr auf.</translation>
    </message>
    <message>
        <source>The device refused the default password.</source>
        <translation>Das Gerät hat das Standardpasswort abgelehnt.</translation>
    </message>
    <message>
        <source>The device refused that password.</source>
        <translation>Das Gerät hat dieses Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>Message from device: %1</source>
        <translation>Meldung des Geräts: %1</translation>
    </message>
</context>
<context>
    <name>zelk::SetAddressDialog</name>
    <message>
        <source>Set %1 IP Address</source>
        <translation>IP-Adresse für %1 festlegen</translation>
    </message>
    <message>
        <source>Assign an IP address, subnet mask, and gateway to your Zelk device. Contact your network administrator if you do not know this information.</source>
        <translation>Weisen Sie Ihrem Zelk-Gerät eine IP-Adresse, eine Subnetzmaske und ein Gateway zu. Wenden Sie sich an Ihren Netzwerkadministrator, wenn Sie diese Angaben nicht kennen.</translation>
    </message>
    <message>
        <source>Product: </source>
        <translation>Produkt: </translation>
    </message>
    <message>
        <source>MAC Address:</source>
        <translation>MAC-Adresse:</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Default gateway</source>
        <translation>Standardgateway</translation>
    </message>
    <message>
        <source>&amp;IP Address:</source>
        <translation>&amp;IP-Adresse:</translation>
    </message>
    <message>
        <source>Subnet &amp;Mask:</source>
        <translation>Subnetz&amp;maske:</translation>
    </message>
    <message>
        <source>Default &amp;Gateway:</source>
        <translation>Standard&amp;gateway:</translation>
    </message>
    <message>
        <source>Network settings</source>
        <translation>Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>Notes on the settings</source>
        <translation>Hinweise zu den Einstellungen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Type the subnet mask as four numbers from 0 to 255 separated by dots.</source>
        <translation>Geben Sie die Subnetzmaske als vier durch Punkte getrennte Zahlen von 0 bis 255 ein.</translation>
    </message>
    <message>
        <source>Type the default gateway as four numbers from 0 to 255 separated by dots.</source>
        <translation>Geben Sie das Standardgateway als vier durch Punkte getrennte Zahlen von 0 bis 255 ein.</translation>
    </message>
    <message>
        <source>The subnet mask is not contiguous: its one bits do not all come before its zero bits.</source>
        <translation>Die Subnetzmaske ist nicht zusammenhängend: Ihre Einsen stehen nicht alle vor ihren Nullen.</translation>
    </message>
    <message>
        <source>%1 is the network address of its subnet; a device cannot be reached at it.</source>
        <translation>%1 ist die Netzadresse seines Subnetzes; ein Gerät ist darunter nicht erreichbar.</translation>
    </message>
    <message>
        <source>%1 is the broadcast address of its subnet; a device cannot be reached at it.</source>
        <translation>%1 ist die Broadcast-Adresse seines Subnetzes; ein Gerät ist darunter nicht erreichbar.</translation>
    </message>
    <message>
        <source>The default gateway %1 is outside the subnet of %2.</source>
        <translation>Das Standardgateway %1 liegt außerhalb des Subnetzes von %2.</translation>
    </message>
    <message>
        <source>Another listed device (%1) already has the address %2.</source>
        <translation>Ein anderes aufgelistetes Gerät (%1) hat bereits die Adresse %2.</translation>
    </message>
    <message>
        <source>Type the IP address as four numbers from 0 to 255 separated by dots, optionally followed by /1 to /32 for the subnet mask.</source>
        <translation>Geben Sie die IP-Adresse als vier durch Punkte getrennte Zahlen von 0 bis 255 ein, wahlweise gefolgt von /1 bis /32 für die Subnetzmaske.</translation>
    </message>
    <message>
        <source>IP address: %1.</source>
        <translation>IP-Adresse: %1.</translation>
    </message>
    <message>
        <source>Subnet mask: %1.</source>
        <translation>Subnetzmaske: %1.</translation>
    </message>
    <message>
        <source>Default gateway: %1.</source>
        <translation>Standardgateway: %1.</translation>
    </message>
</context>
<context>
    <name>zelk::SettingProblem</name>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>die Datei nicht gelesen werden kann (%1)</translation>
    </message>
    <message>
        <source>a folder stands in the file&apos;s place</source>
        <translation>an der Stelle der Datei ein Ordner steht</translation>
    </message>
    <message>
        <source>it holds bytes that are not UTF-8</source>
        <translation>es Bytes enthält, die kein UTF-8 sind</translation>
    </message>
    <message>
        <source>it holds a control character</source>
        <translation>es ein Steuerzeichen enthält</translation>
    </message>
    <message>
        <source>text follows its closing quote (write a quote inside it as \&quot;)</source>
        <translation>nach dem schließenden Anführungszeichen noch Text folgt (schreiben Sie ein Anführungszeichen darin als \&quot;)</translation>
    </message>
    <message>
        <source>a backslash inside its quotes is not followed by &quot; or \ (write a backslash as \\)</source>
        <translation>auf einen Backslash in den Anführungszeichen weder &quot; noch \ folgt (schreiben Sie einen Backslash als \\)</translation>
    </message>
    <message>
        <source>its opening quote is not closed</source>
        <translation>sein öffnendes Anführungszeichen nicht geschlossen ist</translation>
    </message>
</context>
</TS>
