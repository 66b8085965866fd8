<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddressDialogText</name>
    <message>
        <source>Enter the device&apos;s host name or IP address.</source>
        <translation>Geben Sie den Hostnamen oder die IP-Adresse des Geräts ein.</translation>
    </message>
    <message>
        <source>The port is a number from 1 to 65535.</source>
        <translation>Der Port ist eine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name or IP address.</source>
        <translation>„%1“ ist kein Hostname und keine IP-Adresse.</translation>
    </message>
    <message>
        <source>Device Address</source>
        <translation>Geräteadresse</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Host name or IP address of the device&apos;s access point</source>
        <translation>Hostname oder IP-Adresse des Zugangspunkts des Geräts</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>TCP port of the device, %1 unless changed</source>
        <translation>TCP-Port des Geräts, %1, sofern nicht geändert</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>Default: %1</source>
        <translation>Vorgabe: %1</translation>
    </message>
</context>
<context>
    <name>CliCommand</name>
    <message>
        <source>copy the device&apos;s screen into a PNG or BMP file (default qal-screen-&lt;date&gt;-&lt;time&gt;.png), to standard output, again and again (--watch) or as a numbered series (--count)</source>
        <translation>den Bildschirm des Geräts in eine PNG- oder BMP-Datei kopieren (Vorgabe qal-screen-&lt;Datum&gt;-&lt;Uhrzeit&gt;.png), auf die Standardausgabe, immer wieder (--watch) oder als nummerierte Reihe (--count)</translation>
    </message>
    <message>
        <source>check a firmware file against the device&apos;s version and send it to the device; --verify asks the device for its mode and version afterwards</source>
        <translation>eine Firmware-Datei gegen die Version des Geräts prüfen und an das Gerät senden; --verify fragt das Gerät danach nach Modus und Version</translation>
    </message>
    <message>
        <source>say what Start would do with a firmware file on this device (asks only its mode and version; sends no firmware)</source>
        <translation>sagen, was Start mit einer Firmware-Datei auf diesem Gerät täte (fragt nur Modus und Version ab; sendet keine Firmware)</translation>
    </message>
    <message>
        <source>probe the device, show which firmware image runs and its version text</source>
        <translation>das Gerät suchen, anzeigen, welches Firmware-Image läuft, und seinen Versionstext</translation>
    </message>
    <message>
        <source>back up the device&apos;s 63 memory slots into a memory file</source>
        <translation>die 63 Speicherplätze des Geräts in eine Speicherdatei sichern</translation>
    </message>
    <message>
        <source>write a memory file into the device&apos;s 63 memory slots</source>
        <translation>eine Speicherdatei in die 63 Speicherplätze des Geräts schreiben</translation>
    </message>
    <message>
        <source>clear the device&apos;s 63 memory slots</source>
        <translation>die 63 Speicherplätze des Geräts löschen</translation>
    </message>
    <message>
        <source>list the slots of a memory file as the grid shows them</source>
        <translation>die Speicherplätze einer Speicherdatei so auflisten, wie das Raster sie zeigt</translation>
    </message>
    <message>
        <source>build a memory file from the CSV of memory show (other bytes from --base)</source>
        <translation>eine Speicherdatei aus der CSV von memory show bauen (übrige Bytes aus --base)</translation>
    </message>
    <message>
        <source>list the slots and fields in which two memory files differ (exit 1 when they do)</source>
        <translation>die Speicherplätze und Felder auflisten, in denen sich zwei Speicherdateien unterscheiden (Exit-Code 1, wenn ja)</translation>
    </message>
    <message>
        <source>list the recordings: a &quot;ROW  NAME&quot; header, then one row per line</source>
        <translation>die Aufnahmen auflisten: eine Kopfzeile „ROW  NAME“, dann eine Zeile je Aufnahme</translation>
    </message>
    <message>
        <source>copy one recording (or all) into File&lt;ROW&gt;.WAV, File&lt;ROW&gt;.HEX with --raw, File&lt;ROW&gt;.FLAC with --flac (or the names of --name); a file that is there is replaced only with --force</source>
        <translation>eine Aufnahme (oder alle) nach File&lt;ROW&gt;.WAV kopieren, mit --raw nach File&lt;ROW&gt;.HEX, mit --flac nach File&lt;ROW&gt;.FLAC (oder unter den Namen von --name); eine vorhandene Datei wird nur mit --force ersetzt</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: qal-pocket [--device HOST[:PORT]] [COMMAND …]

Without a command the window opens.

Commands (qal-pocket COMMAND --help shows a command&apos;s options):
</source>
        <translation>Aufruf: qal-pocket [--device HOST[:PORT]] [BEFEHL …]

Ohne Befehl öffnet sich das Fenster.

Befehle (qal-pocket BEFEHL --help zeigt die Optionen eines Befehls):
</translation>
    </message>
    <message>
        <source>
Options:
  --device HOST[:PORT]  the device&apos;s address; without it QAL_POCKET_DEVICE, else the
                        address the window saved, else the access point&apos;s address,
                        port 55555; an empty or malformed address is a usage error
  --timeout MS          how long the device may stay silent before a job gives up
                        (1000 to 600000, default 3000); the waits that follow from
                        it scale with it, the wait while the device clears its
                        memory included
  --verbose             each step of the job on standard error
  --trace               every frame sent and received (time, direction, length, hex)
                        on standard error, as the log category qal.link (also
                        QT_LOGGING_RULES=&quot;qal.link.debug=true&quot;)
  -h, --help            this text
  -v, --version         the program&apos;s version

Exit codes: 0 success, 1 the device or a file refused, 2 a usage error.
</source>
        <translation>
Optionen:
  --device HOST[:PORT]  die Adresse des Geräts; ohne sie QAL_POCKET_DEVICE, sonst die
                        Adresse, die das Fenster gespeichert hat, sonst die Adresse
                        des Zugangspunkts, Port 55555; eine leere oder fehlerhafte
                        Adresse ist ein Aufruffehler
  --timeout MS          wie lange das Gerät schweigen darf, bevor ein Auftrag aufgibt
                        (1000 bis 600000, Vorgabe 3000); die Wartezeiten, die daraus
                        folgen, wachsen mit, auch das Warten, während das Gerät
                        seinen Speicher löscht
  --verbose             jeden Schritt des Auftrags auf der Standardfehlerausgabe
  --trace               jeden gesendeten und empfangenen Frame (Zeit, Richtung, Länge,
                        hex) auf der Standardfehlerausgabe, als Log-Kategorie qal.link
                        (auch QT_LOGGING_RULES=&quot;qal.link.debug=true&quot;)
  -h, --help            dieser Text
  -v, --version         die Version des Programms

Exit-Codes: 0 Erfolg, 1 das Gerät oder eine Datei hat abgelehnt, 2 ein Aufruffehler.
</translation>
    </message>
    <message>
        <source>The device&apos;s address (default: QAL_POCKET_DEVICE, else the window&apos;s saved address, else the access point&apos;s).</source>
        <translation>Die Adresse des Geräts (Vorgabe: QAL_POCKET_DEVICE, sonst die gespeicherte Adresse des Fensters, sonst die des Zugangspunkts).</translation>
    </message>
    <message>
        <source>How long the device may stay silent, in ms (1000 to 600000, default 3000); the other waits scale with it.</source>
        <translation>Wie lange das Gerät schweigen darf, in ms (1000 bis 600000, Vorgabe 3000); die übrigen Wartezeiten wachsen mit.</translation>
    </message>
    <message>
        <source>Each step of the job on standard error.</source>
        <translation>Jeder Schritt des Auftrags auf der Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>Every frame sent and received on standard error (log category qal.link).</source>
        <translation>Jeder gesendete und empfangene Frame auf der Standardfehlerausgabe (Log-Kategorie qal.link).</translation>
    </message>
    <message>
        <source>--timeout: not a time in milliseconds: &quot;%1&quot; (expected %2 to %3)</source>
        <translation>--timeout: keine Zeit in Millisekunden: „%1“ (erwartet %2 bis %3)</translation>
    </message>
    <message>
        <source>Usage: qal-pocket %1

%2

%3
Example:
  %4
</source>
        <translation>Aufruf: qal-pocket %1

%2

%3
Beispiel:
  %4
</translation>
    </message>
    <message>
        <source>Usage: qal-pocket %1</source>
        <translation>Aufruf: qal-pocket %1</translation>
    </message>
    <message>
        <source>%1: no address given (expected HOST[:PORT])</source>
        <translation>%1: keine Adresse angegeben (erwartet HOST[:PORT])</translation>
    </message>
    <message>
        <source>%1: not a device address: &quot;%2&quot; (expected HOST[:PORT])</source>
        <translation>%1: keine Geräteadresse: „%2“ (erwartet HOST[:PORT])</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>done / ready</source>
        <translation>fertig / bereit</translation>
    </message>
    <message>
        <source>time-out</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>Pocket software runs / busy</source>
        <translation>Pocket-Software läuft / beschäftigt</translation>
    </message>
    <message>
        <source>factory image runs / clearing memory</source>
        <translation>Werksimage läuft / Speicher wird gelöscht</translation>
    </message>
    <message>
        <source>connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message>
        <source>refused (code 4)</source>
        <translation>abgelehnt (Code 4)</translation>
    </message>
    <message>
        <source>no data / end item (code 6)</source>
        <translation>keine Daten / Endeintrag (Code 6)</translation>
    </message>
    <message>
        <source>code %1</source>
        <translation>Code %1</translation>
    </message>
    <message>
        <source>the device closed or reset the connection</source>
        <translation>das Gerät hat die Verbindung geschlossen oder zurückgesetzt</translation>
    </message>
    <message>
        <source>%1: no answer within %2 ms</source>
        <translation>%1: keine Antwort innerhalb von %2 ms</translation>
    </message>
    <message>
        <source>no answer within %1 ms</source>
        <translation>keine Antwort innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>device %1, time-out %2 ms</source>
        <translation>Gerät %1, Zeitlimit %2 ms</translation>
    </message>
    <message>
        <source>exchange ended: %1</source>
        <translation>Austausch beendet: %1</translation>
    </message>
    <message>
        <source>exchange ended: %1, %2</source>
        <translation>Austausch beendet: %1, %2</translation>
    </message>
    <message>
        <source>connection open</source>
        <translation>Verbindung offen</translation>
    </message>
    <message>
        <source>connection closed</source>
        <translation>Verbindung geschlossen</translation>
    </message>
    <message>
        <source>version text: %1</source>
        <translation>Versionstext: %1</translation>
    </message>
    <message>
        <source>probing the device (at most %1 ms), then opening the connection</source>
        <translation>das Gerät wird gesucht (höchstens %1 ms), dann die Verbindung geöffnet</translation>
    </message>
    <message>
        <source>%1 %2 of %3 (%4 %)</source>
        <translation>%1 %2 von %3 (%4 %)</translation>
    </message>
    <message>
        <source>  %1 kB/s</source>
        <translation>  %1 kB/s</translation>
    </message>
    <message>
        <source>  %1 left</source>
        <translation>  noch %1</translation>
    </message>
    <message>
        <source>-o - writes the file to standard output; --json needs a file</source>
        <translation>-o - schreibt die Datei auf die Standardausgabe; --json braucht eine Datei</translation>
    </message>
    <message>
        <source>standard output is a terminal: binary data is not written there (redirect it, or name a file)</source>
        <translation>die Standardausgabe ist ein Terminal: Binärdaten werden dort nicht ausgegeben (leiten Sie sie um oder nennen Sie eine Datei)</translation>
    </message>
    <message>
        <source>This command&apos;s help.</source>
        <translation>Die Hilfe dieses Befehls.</translation>
    </message>
    <message>
        <source>Help.</source>
        <translation>Hilfe.</translation>
    </message>
    <message>
        <source>Version.</source>
        <translation>Version.</translation>
    </message>
    <message>
        <source>
(qal-pocket %1 JOB --help shows a job&apos;s options)</source>
        <translation>
(qal-pocket %1 AUFTRAG --help zeigt die Optionen eines Auftrags)</translation>
    </message>
    <message>
        <source>qal-pocket %1: which job?</source>
        <translation>qal-pocket %1: welcher Auftrag?</translation>
    </message>
    <message>
        <source>qal-pocket %1: unknown job: %2</source>
        <translation>qal-pocket %1: unbekannter Auftrag: %2</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>Kein Befehl angegeben.</translation>
    </message>
    <message>
        <source>Unknown command: %1</source>
        <translation>Unbekannter Befehl: %1</translation>
    </message>
    <message>
        <source>qal-pocket %1 failed (exit code %2).</source>
        <translation>qal-pocket %1 ist fehlgeschlagen (Exit-Code %2).</translation>
    </message>
    <message>
        <source>(see qal-pocket --help)</source>
        <translation>(siehe qal-pocket --help)</translation>
    </message>
</context>
<context>
    <name>DeviceAddressText</name>
    <message>
        <source>%1: not a device address: &quot;%2&quot; (expected HOST[:PORT])</source>
        <translation>%1: keine Geräteadresse: „%2“ (erwartet HOST[:PORT])</translation>
    </message>
</context>
<context>
    <name>DeviceEndpointText</name>
    <message>
        <source>%1: not a device address: &quot;%2&quot; (expected HOST[:PORT])</source>
        <translation>%1: keine Geräteadresse: „%2“ (erwartet HOST[:PORT])</translation>
    </message>
</context>
<context>
    <name>DeviceLinkText</name>
    <message>
        <source>Timeout: Device doesn&apos;t respond!</source>
        <translation>Zeitüberschreitung: Gerät antwortet nicht!</translation>
    </message>
    <message>
        <source>Access Point QAL Pocket not found!</source>
        <translation>Zugangspunkt QAL Pocket nicht gefunden!</translation>
    </message>
    <message>
        <source>Access Point QAL7x not found!</source>
        <translation>Zugangspunkt QAL7x nicht gefunden!</translation>
    </message>
    <message>
        <source>QAL doesn&apos;t respond to WLAN!</source>
        <translation>QAL antwortet nicht über WLAN!</translation>
    </message>
    <message>
        <source>The device closed or reset the connection.</source>
        <translation>Das Gerät hat die Verbindung geschlossen oder zurückgesetzt.</translation>
    </message>
</context>
<context>
    <name>DisplayCli</name>
    <message>
        <source>The area to copy, X,Y,W,H in device pixels.</source>
        <translation>Der zu kopierende Bereich, X,Y,W,H in Gerätepixeln.</translation>
    </message>
    <message>
        <source>full-vga, full-wvga (default), diagram-vga or diagram-wvga.</source>
        <translation>full-vga, full-wvga (Vorgabe), diagram-vga oder diagram-wvga.</translation>
    </message>
    <message>
        <source>The colour of the 5-pixel frame (default #000000).</source>
        <translation>Die Farbe des 5 Pixel breiten Rahmens (Vorgabe #000000).</translation>
    </message>
    <message>
        <source>The picture file, .png or .bmp (default qal-screen-&lt;date&gt;-&lt;time&gt;.png); - writes the PNG to standard output. With --count, a pattern with one number field such as shot-%03d.png.</source>
        <translation>Die Bilddatei, .png oder .bmp (Vorgabe qal-screen-&lt;Datum&gt;-&lt;Uhrzeit&gt;.png); - schreibt das PNG auf die Standardausgabe. Mit --count ein Muster mit einem Zahlenfeld wie shot-%03d.png.</translation>
    </message>
    <message>
        <source>Scan again and again, rewriting FILE after each complete frame, until interrupted (Ctrl-C keeps the last complete frame; exit 0).</source>
        <translation>Immer wieder abtasten und DATEI nach jedem vollständigen Bild neu schreiben, bis zur Unterbrechung (Strg-C behält das letzte vollständige Bild; Exit-Code 0).</translation>
    </message>
    <message>
        <source>Write N frames into the numbered files of PATTERN, counted from 1.</source>
        <translation>N Bilder in die nummerierten Dateien von MUSTER schreiben, gezählt ab 1.</translation>
    </message>
    <message>
        <source>With --watch or --count: the pause after each frame in ms (default 500).</source>
        <translation>Mit --watch oder --count: die Pause nach jedem Bild in ms (Vorgabe 500).</translation>
    </message>
    <message>
        <source>The files written (path, bytes, SHA-256) as a JSON object on standard output.</source>
        <translation>Die geschriebenen Dateien (Pfad, Bytes, SHA-256) als JSON-Objekt auf der Standardausgabe.</translation>
    </message>
    <message>
        <source>--area takes four numbers X,Y,W,H, not &quot;%1&quot;</source>
        <translation>--area nimmt vier Zahlen X,Y,W,H, nicht „%1“</translation>
    </message>
    <message>
        <source>--area %1 does not fit the %2 x %3 screen</source>
        <translation>--area %1 passt nicht auf den Bildschirm mit %2 x %3</translation>
    </message>
    <message>
        <source>--area needs a width of at least 1</source>
        <translation>--area braucht eine Breite von mindestens 1</translation>
    </message>
    <message>
        <source>--area needs a height of at least %1</source>
        <translation>--area braucht eine Höhe von mindestens %1</translation>
    </message>
    <message>
        <source>takes no arguments</source>
        <translation>nimmt keine Argumente</translation>
    </message>
    <message>
        <source>give either --area or --preset, not both</source>
        <translation>entweder --area oder --preset angeben, nicht beides</translation>
    </message>
    <message>
        <source>--preset is full-vga, full-wvga, diagram-vga or diagram-wvga</source>
        <translation>--preset ist full-vga, full-wvga, diagram-vga oder diagram-wvga</translation>
    </message>
    <message>
        <source>--frame-colour takes a colour #RRGGBB</source>
        <translation>--frame-colour nimmt eine Farbe #RRGGBB</translation>
    </message>
    <message>
        <source>give either --watch or --count, not both</source>
        <translation>entweder --watch oder --count angeben, nicht beides</translation>
    </message>
    <message>
        <source>--count takes a number of frames from 1</source>
        <translation>--count nimmt eine Anzahl Bilder ab 1</translation>
    </message>
    <message>
        <source>--interval goes with --watch or --count</source>
        <translation>--interval gehört zu --watch oder --count</translation>
    </message>
    <message>
        <source>--interval takes milliseconds from 0 to %1</source>
        <translation>--interval nimmt Millisekunden von 0 bis %1</translation>
    </message>
    <message>
        <source>--watch needs -o FILE</source>
        <translation>--watch braucht -o DATEI</translation>
    </message>
    <message>
        <source>--count needs -o PATTERN</source>
        <translation>--count braucht -o MUSTER</translation>
    </message>
    <message>
        <source>-o - writes one picture; --watch and --count need files</source>
        <translation>-o - schreibt ein Bild; --watch und --count brauchen Dateien</translation>
    </message>
    <message>
        <source>-o - writes the PNG to standard output; --json needs a file</source>
        <translation>-o - schreibt das PNG auf die Standardausgabe; --json braucht eine Datei</translation>
    </message>
    <message>
        <source>the file name must end in .png or .bmp: %1</source>
        <translation>der Dateiname muss auf .png oder .bmp enden: %1</translation>
    </message>
    <message>
        <source>Cannot write the PNG to standard output: %1</source>
        <translation>Das PNG kann nicht auf die Standardausgabe geschrieben werden: %1</translation>
    </message>
    <message>
        <source>the PNG could not be encoded</source>
        <translation>das PNG konnte nicht kodiert werden</translation>
    </message>
    <message>
        <source>Column: %1 of %2 (%3 %)</source>
        <translation>Spalte: %1 von %2 (%3 %)</translation>
    </message>
    <message>
        <source>Frame %1: %2</source>
        <translation>Bild %1: %2</translation>
    </message>
    <message>
        <source>Interrupted before the first complete frame: %1 was not written</source>
        <translation>Vor dem ersten vollständigen Bild unterbrochen: %1 wurde nicht geschrieben</translation>
    </message>
    <message>
        <source>%1 frames written, the last one kept in</source>
        <translation>%1 Bilder geschrieben, das letzte steht in</translation>
    </message>
</context>
<context>
    <name>FirmwareCli</name>
    <message>
        <source>mode query (85)</source>
        <translation>Modusabfrage (85)</translation>
    </message>
    <message>
        <source>version query (18)</source>
        <translation>Versionsabfrage (18)</translation>
    </message>
    <message>
        <source>No version text received!</source>
        <translation>Kein Versionstext empfangen!</translation>
    </message>
    <message>
        <source>The image, the version text and its numbers as a JSON object.</source>
        <translation>Das Image, der Versionstext und seine Nummern als JSON-Objekt.</translation>
    </message>
    <message>
        <source>takes no arguments</source>
        <translation>nimmt keine Argumente</translation>
    </message>
    <message>
        <source>Update target: pocket or lan.</source>
        <translation>Ziel des Updates: pocket oder lan.</translation>
    </message>
    <message>
        <source>What Start would do as a JSON object: the verdict, its text, the file.</source>
        <translation>Was Start täte, als JSON-Objekt: das Urteil, sein Text, die Datei.</translation>
    </message>
    <message>
        <source>Answer Yes to the update&apos;s questions.</source>
        <translation>Die Fragen des Updates mit Ja beantworten.</translation>
    </message>
    <message>
        <source>After the transfer, ask the device for its mode and version again.</source>
        <translation>Nach der Übertragung das Gerät erneut nach Modus und Version fragen.</translation>
    </message>
    <message>
        <source>How long --verify waits for the device to come back, in ms (default 30000).</source>
        <translation>Wie lange --verify auf die Rückkehr des Geräts wartet, in ms (Vorgabe 30000).</translation>
    </message>
    <message>
        <source>The result of a completed update as a JSON object.</source>
        <translation>Das Ergebnis eines abgeschlossenen Updates als JSON-Objekt.</translation>
    </message>
    <message>
        <source>takes one FILE</source>
        <translation>nimmt eine DATEI</translation>
    </message>
    <message>
        <source> (--target pocket|lan)</source>
        <translation> (--target pocket|lan)</translation>
    </message>
    <message>
        <source>--target is pocket or lan</source>
        <translation>--target ist pocket oder lan</translation>
    </message>
    <message>
        <source>device: %1; version query (18)</source>
        <translation>Gerät: %1; Versionsabfrage (18)</translation>
    </message>
    <message>
        <source>LAN driver</source>
        <translation>LAN-Treiber</translation>
    </message>
    <message>
        <source>Pocket software</source>
        <translation>Pocket-Software</translation>
    </message>
    <message>
        <source>Version text: %1</source>
        <translation>Versionstext: %1</translation>
    </message>
    <message>
        <source>Start would send %1 (%2 bytes) to the %3.</source>
        <translation>Start würde %1 (%2 Bytes) senden, Ziel: %3.</translation>
    </message>
    <message>
        <source>Start would ask: %1</source>
        <translation>Start würde fragen: %1</translation>
    </message>
    <message>
        <source>After Yes: %1</source>
        <translation>Nach Ja: %1</translation>
    </message>
    <message>
        <source>After Yes, Start would refuse: %1</source>
        <translation>Nach Ja würde Start ablehnen: %1</translation>
    </message>
    <message>
        <source>Start would refuse: %1</source>
        <translation>Start würde ablehnen: %1</translation>
    </message>
    <message>
        <source>verify: asking for the mode and the version again (up to %1 ms)</source>
        <translation>Prüfung: Modus und Version werden erneut abgefragt (bis zu %1 ms)</translation>
    </message>
    <message>
        <source>verify: finding the device again</source>
        <translation>Prüfung: das Gerät wird wieder gesucht</translation>
    </message>
    <message>
        <source>Verify: the device did not answer with its mode and version within %1 ms.</source>
        <translation>Prüfung: das Gerät hat innerhalb von %1 ms nicht mit Modus und Version geantwortet.</translation>
    </message>
    <message>
        <source>Verify: %1, %2</source>
        <translation>Prüfung: %1, %2</translation>
    </message>
    <message>
        <source>--verify-wait: not a time in milliseconds: &quot;%1&quot; (expected 0 to %2)</source>
        <translation>--verify-wait: keine Zeit in Millisekunden: „%1“ (erwartet 0 bis %2)</translation>
    </message>
    <message>
        <source>--verify-wait goes with --verify</source>
        <translation>--verify-wait gehört zu --verify</translation>
    </message>
    <message>
        <source>checking the file against the version text &quot;%1&quot;</source>
        <translation>die Datei wird gegen den Versionstext „%1“ geprüft</translation>
    </message>
    <message>
        <source>Not confirmed (--yes answers Yes); nothing was sent.</source>
        <translation>Nicht bestätigt (--yes antwortet Ja); nichts wurde gesendet.</translation>
    </message>
    <message>
        <source>stage: %1</source>
        <translation>Abschnitt: %1</translation>
    </message>
    <message>
        <source>sending the blocks</source>
        <translation>die Blöcke werden gesendet</translation>
    </message>
    <message>
        <source>sending the header: %1, %2 bytes</source>
        <translation>der Kopf wird gesendet: %1, %2 Bytes</translation>
    </message>
</context>
<context>
    <name>FirmwareTransferText</name>
    <message>
        <source>%1 is not a file.</source>
        <translation>%1 ist keine Datei.</translation>
    </message>
    <message>
        <source>There is no file %1.</source>
        <translation>Die Datei %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>%1 holds %2 bytes; a firmware file at most %3.</source>
        <translation>%1 enthält %2 Bytes; eine Firmware-Datei höchstens %3.</translation>
    </message>
    <message>
        <source>File cannot be read: %1 (%2)</source>
        <translation>Datei kann nicht gelesen werden: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>FlacFileText</name>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>This recording&apos;s format (%1 bit, %2 Hz) does not fit FLAC: %3</source>
        <translation>Das Format dieser Aufnahme (%1 Bit, %2 Hz) passt nicht zu FLAC: %3</translation>
    </message>
    <message>
        <source>The FLAC encoder failed: %1</source>
        <translation>Der FLAC-Kodierer ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be shown: it is no FLAC file.</source>
        <translation>„%1“ kann nicht gezeigt werden: es ist keine FLAC-Datei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be shown: %2 channel(s) at %3 samples/s, %4-bit is not a recording of the device.</source>
        <translation>„%1“ kann nicht gezeigt werden: %2 Kanal/Kanäle bei %3 Abtastwerten/s, %4 Bit ist keine Aufnahme des Geräts.</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not decode as FLAC.</source>
        <translation>„%1“ lässt sich nicht als FLAC dekodieren.</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geschrieben werden. %2</translation>
    </message>
</context>
<context>
    <name>InfoDialogText</name>
    <message>
        <source>Application icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <source>Receiver service software</source>
        <translation>Service-Software für den Empfänger</translation>
    </message>
    <message>
        <source>Open source, free to use</source>
        <translation>Quelloffen, frei zu verwenden</translation>
    </message>
    <message>
        <source>Made with Qt</source>
        <translation>Mit Qt gemacht</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
</context>
<context>
    <name>LanguageMenu</name>
    <message>
        <source>&amp;Language</source>
        <translation>Spr&amp;ache</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>S&amp;ystem</translation>
    </message>
    <message>
        <source>The language changes when qal-pocket starts again.</source>
        <translation>Die Sprache wechselt beim nächsten Start von qal-pocket.</translation>
    </message>
</context>
<context>
    <name>MemoryCli</name>
    <message>
        <source>The result as a JSON object on standard output.</source>
        <translation>Das Ergebnis als JSON-Objekt auf der Standardausgabe.</translation>
    </message>
    <message>
        <source>The memory file to write.</source>
        <translation>Die zu schreibende Speicherdatei.</translation>
    </message>
    <message>
        <source>Read every slot back afterwards and name the slots that differ.</source>
        <translation>Danach jeden Speicherplatz zurücklesen und die abweichenden nennen.</translation>
    </message>
    <message>
        <source>Answer Yes to the question before clearing.</source>
        <translation>Die Frage vor dem Löschen mit Ja beantworten.</translation>
    </message>
    <message>
        <source>Comma-separated values with a header row, numbers in the C locale (memory import reads them back).</source>
        <translation>Kommagetrennte Werte mit Kopfzeile, Zahlen im C-Gebietsschema (memory import liest sie zurück).</translation>
    </message>
    <message>
        <source>Every field of every slot as a number or text, with the grid&apos;s texts.</source>
        <translation>Jedes Feld jedes Speicherplatzes als Zahl oder Text, mit den Texten des Rasters.</translation>
    </message>
    <message>
        <source>The memory file that gives every byte the CSV does not (default: all 0).</source>
        <translation>Die Speicherdatei, die jedes Byte liefert, das die CSV nicht liefert (Vorgabe: alle 0).</translation>
    </message>
    <message>
        <source>Comma-separated values: Slot,Field,A,B.</source>
        <translation>Kommagetrennte Werte: Slot,Field,A,B.</translation>
    </message>
    <message>
        <source>The differences as a JSON object.</source>
        <translation>Die Unterschiede als JSON-Objekt.</translation>
    </message>
    <message>
        <source>Cannot read standard input.</source>
        <translation>Die Standardeingabe kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Bytes: %1</source>
        <translation>Bytes: %1</translation>
    </message>
    <message>
        <source>Slot %1: %2</source>
        <translation>Speicherplatz %1: %2</translation>
    </message>
    <message>
        <source>Slot %1: no answer.</source>
        <translation>Speicherplatz %1: keine Antwort.</translation>
    </message>
    <message>
        <source>Slot %1 was not taken (the device answered with a slot record, not an acknowledgement).</source>
        <translation>Speicherplatz %1 wurde nicht übernommen (das Gerät antwortete mit einem Speicherplatz-Datensatz, nicht mit einer Bestätigung).</translation>
    </message>
    <message>
        <source>Slot %1 was not taken (the device answered %2).</source>
        <translation>Speicherplatz %1 wurde nicht übernommen (das Gerät antwortete %2).</translation>
    </message>
    <message>
        <source>Cannot write to standard output.</source>
        <translation>Auf die Standardausgabe kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Slot %1: %2 &quot;%3&quot; was not written.</source>
        <translation>Speicherplatz %1: %2 „%3“ wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>No valid reply for slot(s) %1; &quot;%2&quot; was not written.</source>
        <translation>Keine gültige Antwort für Speicherplatz/-plätze %1; „%2“ wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Slot(s) %1: the device sent 248 of the 256 bytes; their last 8 bytes are 0 in &quot;%2&quot;.</source>
        <translation>Speicherplatz/-plätze %1: das Gerät hat 248 der 256 Bytes gesendet; ihre letzten 8 Bytes sind 0 in „%2“.</translation>
    </message>
    <message>
        <source>Read from QAL71!</source>
        <translation>Aus QAL71 gelesen!</translation>
    </message>
    <message>
        <source>takes no arguments</source>
        <translation>nimmt keine Argumente</translation>
    </message>
    <message>
        <source>needs -o FILE</source>
        <translation>braucht -o DATEI</translation>
    </message>
    <message>
        <source>Verify: slot(s) %1 differ from what was written.</source>
        <translation>Prüfung: Speicherplatz/-plätze %1 weichen vom Geschriebenen ab.</translation>
    </message>
    <message>
        <source>Verify: no valid reply for slot(s) %1.</source>
        <translation>Prüfung: keine gültige Antwort für Speicherplatz/-plätze %1.</translation>
    </message>
    <message>
        <source>Verify: slot(s) %1 came back with 248 of 256 bytes; bytes 248 to 255 of those slots could not be compared.</source>
        <translation>Prüfung: Speicherplatz/-plätze %1 kamen mit 248 von 256 Bytes zurück; die Bytes 248 bis 255 dieser Plätze konnten nicht verglichen werden.</translation>
    </message>
    <message>
        <source>Verify: all %1 slots read back as written.</source>
        <translation>Prüfung: alle %1 Speicherplätze wie geschrieben zurückgelesen.</translation>
    </message>
    <message>
        <source>Verify: %1 slots read back as written, %2 in their first 248 bytes.</source>
        <translation>Prüfung: %1 Speicherplätze wie geschrieben zurückgelesen, %2 in ihren ersten 248 Bytes.</translation>
    </message>
    <message>
        <source>needs one FILE</source>
        <translation>braucht eine DATEI</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a memory file: it holds %2 bytes, a memory file %3.</source>
        <translation>„%1“ ist keine Speicherdatei: sie enthält %2 Bytes, eine Speicherdatei %3.</translation>
    </message>
    <message>
        <source>--csv or --json, not both</source>
        <translation>--csv oder --json, nicht beides</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a whole memory file: it holds %2 bytes, a memory file %3.</source>
        <translation>„%1“ ist keine ganze Speicherdatei: sie enthält %2 Bytes, eine Speicherdatei %3.</translation>
    </message>
    <message>
        <source>Slots %1 to %2 are not in it; shown empty.</source>
        <translation>Die Speicherplätze %1 bis %2 fehlen darin; leer gezeigt.</translation>
    </message>
    <message>
        <source>The %1 bytes after slot %2 are no slot&apos;s; not shown.</source>
        <translation>Die %1 Bytes nach Speicherplatz %2 gehören zu keinem Platz; nicht gezeigt.</translation>
    </message>
    <message>
        <source>needs one CSV file</source>
        <translation>braucht eine CSV-Datei</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not written.</source>
        <translation>„%1“ wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Wrote &quot;%1&quot; (%2 bytes).</source>
        <translation>„%1“ geschrieben (%2 Bytes).</translation>
    </message>
    <message>
        <source>needs two memory files</source>
        <translation>braucht zwei Speicherdateien</translation>
    </message>
    <message>
        <source>standard input (-) can be one of the two files, not both</source>
        <translation>die Standardeingabe (-) kann eine der beiden Dateien sein, nicht beide</translation>
    </message>
    <message>
        <source>The memory files differ in %1 field(s).</source>
        <translation>Die Speicherdateien unterscheiden sich in %1 Feld(ern).</translation>
    </message>
    <message>
        <source>The memory files hold the same %1 slots.</source>
        <translation>Die Speicherdateien enthalten dieselben %1 Speicherplätze.</translation>
    </message>
    <message>
        <source>Slot %1  %2: %3 | %4</source>
        <translation>Speicherplatz %1  %2: %3 | %4</translation>
    </message>
    <message>
        <source>Nothing cleared.</source>
        <translation>Nichts gelöscht.</translation>
    </message>
</context>
<context>
    <name>ModeSyncText</name>
    <message>
        <source>Factory Image active</source>
        <translation>Werksimage aktiv</translation>
    </message>
    <message>
        <source>Pocket Software active</source>
        <translation>Pocket-Software aktiv</translation>
    </message>
    <message>
        <source>Device mode not recognised!</source>
        <translation>Gerätemodus nicht erkannt!</translation>
    </message>
</context>
<context>
    <name>PictureFileText</name>
    <message>
        <source>Cannot write %1: the PNG could not be encoded</source>
        <translation>%1 kann nicht geschrieben werden: das PNG konnte nicht kodiert werden</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the pattern takes %d, %Nd or %0Nd (N 1 to 9) and %% only: </source>
        <translation>das Muster nimmt nur %d, %Nd oder %0Nd (N 1 bis 9) und %%: </translation>
    </message>
    <message>
        <source>the pattern needs exactly one number field such as %03d: </source>
        <translation>das Muster braucht genau ein Zahlenfeld wie %03d: </translation>
    </message>
</context>
<context>
    <name>Platform</name>
    <message>
        <source>QT_QPA_PLATFORM is xcb, but DISPLAY is not set</source>
        <translation>QT_QPA_PLATFORM ist xcb, aber DISPLAY ist nicht gesetzt</translation>
    </message>
    <message>
        <source>QT_QPA_PLATFORM is wayland, but WAYLAND_DISPLAY is not set</source>
        <translation>QT_QPA_PLATFORM ist wayland, aber WAYLAND_DISPLAY ist nicht gesetzt</translation>
    </message>
    <message>
        <source>neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt</translation>
    </message>
</context>
<context>
    <name>PocketSim</name>
    <message>
        <source>A simulated QAL Pocket: serves the device&apos;s side of the protocol on TCP.
Listens on 127.0.0.1:55555 unless told otherwise; --port 0 picks a free port.
Prints &quot;pocket-sim listening on HOST:PORT&quot; when ready.</source>
        <translation>Ein simulierter QAL Pocket: bedient die Geräteseite des Protokolls über TCP.
Hört auf 127.0.0.1:55555, sofern nicht anders angegeben; --port 0 wählt einen freien Port.
Gibt „pocket-sim listening on HOST:PORT“ aus, sobald er bereit ist.</translation>
    </message>
    <message>
        <source>TCP port (0: any free port).</source>
        <translation>TCP-Port (0: irgendein freier Port).</translation>
    </message>
    <message>
        <source>Address to listen on (default 127.0.0.1, loopback only).</source>
        <translation>Adresse, auf der gehört wird (Vorgabe 127.0.0.1, nur Loopback).</translation>
    </message>
    <message>
        <source>Write replies in pieces of N bytes, each its own read.</source>
        <translation>Antworten in Stücken von N Bytes schreiben, jedes ein eigener Lesevorgang.</translation>
    </message>
    <message>
        <source>Write a no-op status frame and each reply together in one write.</source>
        <translation>Einen wirkungslosen Status-Frame und jede Antwort zusammen in einem Schreibvorgang senden.</translation>
    </message>
    <message>
        <source>silent | close-after=N | overlong-frame | unknown-code | reset-at=N | reset-after=N | reset-every=N | reset-after-clearing (may be given more than once). reset-at=N resets the connection in place of its Nth reply, reset-after=N just after it (replies counted from 1 on each connection); reset-every=N resets the connection that brings the server&apos;s Nth, 2Nth, ... request, in place of its answer (requests counted over all connections); reset-after-clearing resets it just after an update&apos;s clearing answer (90).</source>
        <translation>silent | close-after=N | overlong-frame | unknown-code | reset-at=N | reset-after=N | reset-every=N | reset-after-clearing (darf mehrmals angegeben werden). reset-at=N setzt die Verbindung anstelle ihrer N-ten Antwort zurück, reset-after=N direkt danach (Antworten auf jeder Verbindung ab 1 gezählt); reset-every=N setzt die Verbindung zurück, die die N-te, 2N-te, ... Anfrage an den Server bringt, anstelle ihrer Antwort (Anfragen über alle Verbindungen gezählt); reset-after-clearing setzt sie direkt nach der Löschantwort (90) eines Updates zurück.</translation>
    </message>
    <message>
        <source>Log received and sent bytes in hex.</source>
        <translation>Empfangene und gesendete Bytes hexadezimal protokollieren.</translation>
    </message>
    <message>
        <source>Log every whole command received: &quot;request CODE (N bytes): first bytes in hex&quot;.</source>
        <translation>Jeden vollständig empfangenen Befehl protokollieren: „request CODE (N bytes): first bytes in hex“.</translation>
    </message>
    <message>
        <source>bad --port</source>
        <translation>ungültiges --port</translation>
    </message>
    <message>
        <source>bad --listen address</source>
        <translation>ungültige --listen-Adresse</translation>
    </message>
    <message>
        <source>bad --split</source>
        <translation>ungültiges --split</translation>
    </message>
    <message>
        <source>unknown --fault: %1</source>
        <translation>unbekannter --fault: %1</translation>
    </message>
    <message>
        <source>Running image: factory or pocket (default).</source>
        <translation>Laufendes Image: factory oder pocket (Vorgabe).</translation>
    </message>
    <message>
        <source>LAN driver version, 0..0xFF (default 0x03).</source>
        <translation>Version des LAN-Treibers, 0..0xFF (Vorgabe 0x03).</translation>
    </message>
    <message>
        <source>Device number, 0..0xFFFF (default 0x0012).</source>
        <translation>Gerätenummer, 0..0xFFFF (Vorgabe 0x0012).</translation>
    </message>
    <message>
        <source>Pocket software version, 0..0xFFFF (default 0x0119).</source>
        <translation>Version der Pocket-Software, 0..0xFFFF (Vorgabe 0x0119).</translation>
    </message>
    <message>
        <source>Answer the one-byte 85 (mode query, keep-alive) MS later (default 0), so that a keep-alive&apos;s answer lands in the next exchange.</source>
        <translation>Das Ein-Byte-Kommando 85 (Modusabfrage, Keep-alive) MS später beantworten (Vorgabe 0), sodass die Antwort auf ein Keep-alive im nächsten Austausch landet.</translation>
    </message>
    <message>
        <source>Frame length of the version reply, 12..65535 (default 12): zero bytes behind the item.</source>
        <translation>Frame-Länge der Versionsantwort, 12..65535 (Vorgabe 12): Null-Bytes hinter dem Eintrag.</translation>
    </message>
    <message>
        <source>Write the version reply in two pieces, the first N bytes, the rest 100 ms later (default 0: whole).</source>
        <translation>Die Versionsantwort in zwei Stücken schreiben, die ersten N Bytes, den Rest 100 ms später (Vorgabe 0: ganz).</translation>
    </message>
    <message>
        <source>Update: time the device clears its memory (default 1000).</source>
        <translation>Update: Zeit, in der das Gerät seinen Speicher löscht (Vorgabe 1000).</translation>
    </message>
    <message>
        <source>Update: answer every Nth block 85 (busy), then 0 in a later frame.</source>
        <translation>Update: jeden N-ten Block mit 85 (beschäftigt) beantworten, dann mit 0 in einem späteren Frame.</translation>
    </message>
    <message>
        <source>Update: delay of the 0 after a busy answer (default 50; 0: both in one write).</source>
        <translation>Update: Verzögerung der 0 nach einer Beschäftigt-Antwort (Vorgabe 50; 0: beide in einem Schreibvorgang).</translation>
    </message>
    <message>
        <source>Update: answer message BLOCK (0 the header, 1 the first block) with CODE, or not at all with CODE silent (may repeat).</source>
        <translation>Update: Nachricht BLOCK (0 der Kopf, 1 der erste Block) mit CODE beantworten, oder mit CODE silent gar nicht (wiederholbar).</translation>
    </message>
    <message>
        <source>Update: write each received file into DIR.</source>
        <translation>Update: jede empfangene Datei in VERZEICHNIS schreiben.</translation>
    </message>
    <message>
        <source>Update: the frame that follows a busy answer is L bytes long, 8..255 (default 8): zero bytes behind its 0.</source>
        <translation>Update: der Frame nach einer Beschäftigt-Antwort ist L Bytes lang, 8..255 (Vorgabe 8): Null-Bytes hinter seiner 0.</translation>
    </message>
    <message>
        <source>Update: send the clearing answer 90 and the ready answer 0 in one write.</source>
        <translation>Update: die Löschantwort 90 und die Bereit-Antwort 0 in einem Schreibvorgang senden.</translation>
    </message>
    <message>
        <source>Update: answer message K (0 the header, 1 the first block) with an item of the unknown code 0x77.</source>
        <translation>Update: Nachricht K (0 der Kopf, 1 der erste Block) mit einem Eintrag des unbekannten Codes 0x77 beantworten.</translation>
    </message>
    <message>
        <source>Update: after the last block the device closes the connection and answers nothing for MS ms.</source>
        <translation>Update: nach dem letzten Block schließt das Gerät die Verbindung und antwortet MS ms lang nicht.</translation>
    </message>
    <message>
        <source>Memory slot N (1..63) gets no answer to a read, write or clear.</source>
        <translation>Speicherplatz N (1..63) erhält keine Antwort auf Lesen, Schreiben oder Löschen.</translation>
    </message>
    <message>
        <source>Memory slot N is answered with status 85 (read, write, clear).</source>
        <translation>Speicherplatz N wird mit Status 85 beantwortet (Lesen, Schreiben, Löschen).</translation>
    </message>
    <message>
        <source>The read reply of memory slot N is 8 bytes short.</source>
        <translation>Die Leseantwort für Speicherplatz N ist 8 Bytes zu kurz.</translation>
    </message>
    <message>
        <source>The write or clear of memory slot N is answered with a slot record (code 16, slot N, what it holds) in place of the acknowledgement, and not taken.</source>
        <translation>Das Schreiben oder Löschen von Speicherplatz N wird statt mit der Bestätigung mit einem Speicherplatz-Datensatz beantwortet (Code 16, Platz N, sein Inhalt) und nicht übernommen.</translation>
    </message>
    <message>
        <source>The write or clear of memory slot N is acknowledged but not stored.</source>
        <translation>Das Schreiben oder Löschen von Speicherplatz N wird bestätigt, aber nicht gespeichert.</translation>
    </message>
    <message>
        <source>From the read, write or clear of memory slot N on, nothing more is answered on that connection.</source>
        <translation>Ab dem Lesen, Schreiben oder Löschen von Speicherplatz N wird auf dieser Verbindung nichts mehr beantwortet.</translation>
    </message>
    <message>
        <source>Length of a slot read reply after the frame head: 264 (default; the whole record) or 256 (the record&apos;s first 248 bytes).</source>
        <translation>Länge einer Speicherplatz-Leseantwort nach dem Frame-Kopf: 264 (Vorgabe; der ganze Datensatz) oder 256 (die ersten 248 Bytes des Datensatzes).</translation>
    </message>
    <message>
        <source>Add a recording from a PCM WAV file (2 channels, 16/24/32 bits, 40960 x 1..4 samples/s).</source>
        <translation>Eine Aufnahme aus einer PCM-WAV-Datei hinzufügen (2 Kanäle, 16/24/32 Bit, 40960 x 1..4 Abtastwerte/s).</translation>
    </message>
    <message>
        <source>Recordings from --recording use one 4096-byte sub-block per block (default 256-byte sub-blocks).</source>
        <translation>Aufnahmen aus --recording nutzen einen Unterblock von 4096 Bytes je Block (Vorgabe Unterblöcke von 256 Bytes).</translation>
    </message>
    <message>
        <source>Add a recording: NAME[,format=F][,units=N][,blocks=M][,signal=tone|noise|zeros|ones|random][,data=FILE].</source>
        <translation>Eine Aufnahme hinzufügen: NAME[,format=F][,units=N][,blocks=M][,signal=tone|noise|zeros|ones|random][,data=DATEI].</translation>
    </message>
    <message>
        <source>Start without the built-in recordings.</source>
        <translation>Ohne die eingebauten Aufnahmen starten.</translation>
    </message>
    <message>
        <source>Add a recording of about MINUTES minutes (default format 7: 163840 samples/s), its blocks made as they are asked for.</source>
        <translation>Eine Aufnahme von etwa MINUTEN Minuten hinzufügen (Vorgabe Format 7: 163840 Abtastwerte/s), ihre Blöcke werden erst bei Anfrage erzeugt.</translation>
    </message>
    <message>
        <source>out-of-sequence | end-reply | silence | short-item, optionally =K: the block or list entry it hits (default 1).</source>
        <translation>out-of-sequence | end-reply | silence | short-item, wahlweise =K: der Block oder Listeneintrag, den es trifft (Vorgabe 1).</translation>
    </message>
    <message>
        <source>Fill every data block&apos;s frame up to L bytes (4104..65535) with zero bytes, items the copy passes over; 14360 is the largest frame the utility takes.</source>
        <translation>Den Frame jedes Datenblocks mit Null-Bytes auf L Bytes (4104..65535) auffüllen, Einträge, die die Kopie übergeht; 14360 ist der größte Frame, den das Programm annimmt.</translation>
    </message>
    <message>
        <source>The screen: a 24/32-bit BMP or a raw file of 800 x 480 pixel bytes (3-3-2); default a test picture.</source>
        <translation>Der Bildschirm: ein BMP mit 24/32 Bit oder eine Rohdatei aus 800 x 480 Pixel-Bytes (3-3-2); Vorgabe ein Testbild.</translation>
    </message>
    <message>
        <source>Columns sent ahead of the acknowledgements (default 1).</source>
        <translation>Spalten, die vor den Bestätigungen vorausgeschickt werden (Vorgabe 1).</translation>
    </message>
    <message>
        <source>A keep-alive status frame before column 0 and every N-th column (default 0: none).</source>
        <translation>Ein Keep-alive-Status-Frame vor Spalte 0 und jeder N-ten Spalte (Vorgabe 0: keiner).</translation>
    </message>
    <message>
        <source>Wait MS before each column (default 0).</source>
        <translation>Vor jeder Spalte MS warten (Vorgabe 0).</translation>
    </message>
    <message>
        <source>Send the end status STATUS (1..255) instead of column COLUMN.</source>
        <translation>Den Endstatus STATUS (1..255) statt Spalte SPALTE senden.</translation>
    </message>
    <message>
        <source>wrong-length, bad-index, skip or stall at a column (may be given more than once).</source>
        <translation>wrong-length, bad-index, skip oder stall an einer Spalte (darf mehrmals angegeben werden).</translation>
    </message>
    <message>
        <source>A screen that changes over time: a bar moves across it, 10 steps a second.</source>
        <translation>Ein Bildschirm, der sich mit der Zeit ändert: ein Balken wandert darüber, 10 Schritte je Sekunde.</translation>
    </message>
</context>
<context>
    <name>RecorderCli</name>
    <message>
        <source>The recordings as JSON: {&quot;recordings&quot;: [{&quot;row&quot;: 0, &quot;name&quot;: &quot;…&quot;}, …]}.</source>
        <translation>Die Aufnahmen als JSON: {&quot;recordings&quot;: [{&quot;row&quot;: 0, &quot;name&quot;: &quot;…&quot;}, …]}.</translation>
    </message>
    <message>
        <source>The device&apos;s data as received (.HEX), not decompressed.</source>
        <translation>Die Daten des Geräts wie empfangen (.HEX), nicht dekomprimiert.</translation>
    </message>
    <message>
        <source>The decoded recording as FLAC (File&lt;ROW&gt;.FLAC), its name as the title.</source>
        <translation>Die dekodierte Aufnahme als FLAC (File&lt;ROW&gt;.FLAC), ihr Name als Titel.</translation>
    </message>
    <message>
        <source>Every recording of the list.</source>
        <translation>Jede Aufnahme der Liste.</translation>
    </message>
    <message>
        <source>Keep a file that is already there (said so) and copy nothing into it.</source>
        <translation>Eine schon vorhandene Datei behalten (mit Hinweis) und nichts hineinkopieren.</translation>
    </message>
    <message>
        <source>Replace a file that is already there (without it, such a copy is refused).</source>
        <translation>Eine schon vorhandene Datei ersetzen (ohne diese Option wird eine solche Kopie abgelehnt).</translation>
    </message>
    <message>
        <source>The files&apos; names without extension: {row}, {name} (the recording&apos;s name, made safe for a file name) and {date} (today, YYYY-MM-DD); default File{row}.</source>
        <translation>Die Namen der Dateien ohne Endung: {row}, {name} (der Name der Aufnahme, als Dateiname tauglich gemacht) und {date} (heute, JJJJ-MM-TT); Vorgabe File{row}.</translation>
    </message>
    <message>
        <source>The folder to write into (default: the current one).</source>
        <translation>Der Ordner, in den geschrieben wird (Vorgabe: der aktuelle).</translation>
    </message>
    <message>
        <source>The result as a JSON object on standard output.</source>
        <translation>Das Ergebnis als JSON-Objekt auf der Standardausgabe.</translation>
    </message>
    <message>
        <source>takes no arguments</source>
        <translation>nimmt keine Argumente</translation>
    </message>
    <message>
        <source>%1: %2-bit samples lie outside FLAC&apos;s streamable subset; players that take only that subset may refuse the file.</source>
        <translation>%1: Abtastwerte mit %2 Bit liegen außerhalb der streambaren Teilmenge von FLAC; Abspieler, die nur diese Teilmenge annehmen, lehnen die Datei womöglich ab.</translation>
    </message>
    <message>
        <source>--name: no pattern given</source>
        <translation>--name: kein Muster angegeben</translation>
    </message>
    <message>
        <source>--name names a file, not a folder (-o DIR gives the folder): %1</source>
        <translation>--name benennt eine Datei, keinen Ordner (-o VERZEICHNIS gibt den Ordner an): %1</translation>
    </message>
    <message>
        <source>--name: unknown field {%1} (the fields are {row}, {name} and {date})</source>
        <translation>--name: unbekanntes Feld {%1} (die Felder sind {row}, {name} und {date})</translation>
    </message>
    <message>
        <source>%1: already there, kept; recording %2 was not copied (--skip-existing).</source>
        <translation>%1: schon vorhanden, behalten; Aufnahme %2 wurde nicht kopiert (--skip-existing).</translation>
    </message>
    <message>
        <source>%1: already there; recording %2 was not copied.</source>
        <translation>%1: schon vorhanden; Aufnahme %2 wurde nicht kopiert.</translation>
    </message>
    <message>
        <source>--force replaces the file, --skip-existing keeps it, --name chooses other names.</source>
        <translation>--force ersetzt die Datei, --skip-existing behält sie, --name wählt andere Namen.</translation>
    </message>
    <message>
        <source>The device holds no recordings.</source>
        <translation>Das Gerät enthält keine Aufnahmen.</translation>
    </message>
    <message>
        <source>There is no row %1: the device holds rows 0 to %2.</source>
        <translation>Es gibt keine Zeile %1: das Gerät enthält die Zeilen 0 bis %2.</translation>
    </message>
    <message>
        <source>The device ended the copy after %1 of %2 units of 256 bytes.</source>
        <translation>Das Gerät hat die Kopie nach %1 von %2 Einheiten zu 256 Bytes beendet.</translation>
    </message>
    <message>
        <source>The copy broke: %1 (the recording has %2 units of 256 bytes).</source>
        <translation>Die Kopie ist abgebrochen: %1 (die Aufnahme hat %2 Einheiten zu 256 Bytes).</translation>
    </message>
    <message>
        <source>--all takes no row</source>
        <translation>--all nimmt keine Zeile</translation>
    </message>
    <message>
        <source>needs one row number (or --all)</source>
        <translation>braucht eine Zeilennummer (oder --all)</translation>
    </message>
    <message>
        <source>not a row number: %1</source>
        <translation>keine Zeilennummer: %1</translation>
    </message>
    <message>
        <source>--raw or --flac, not both</source>
        <translation>--raw oder --flac, nicht beides</translation>
    </message>
    <message>
        <source>--force or --skip-existing, not both</source>
        <translation>--force oder --skip-existing, nicht beides</translation>
    </message>
    <message>
        <source>No such folder: %1</source>
        <translation>Ordner nicht vorhanden: %1</translation>
    </message>
    <message>
        <source>recording %1 of %2</source>
        <translation>Aufnahme %1 von %2</translation>
    </message>
</context>
<context>
    <name>RecorderText</name>
    <message>
        <source>No connection available!</source>
        <translation>Keine Verbindung vorhanden!</translation>
    </message>
    <message>
        <source>List loaded successfully!</source>
        <translation>Liste erfolgreich geladen!</translation>
    </message>
    <message>
        <source>Error on reading list!</source>
        <translation>Fehler beim Lesen der Liste!</translation>
    </message>
    <message>
        <source>Row %1 cannot be copied: the device is asked for rows 0 to %2 only.</source>
        <translation>Zeile %1 kann nicht kopiert werden: das Gerät wird nur nach den Zeilen 0 bis %2 gefragt.</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Error on reading file!</source>
        <translation>Fehler beim Lesen der Datei!</translation>
    </message>
    <message>
        <source>Error: QAL doesn&apos;t respond!</source>
        <translation>Fehler: QAL antwortet nicht!</translation>
    </message>
    <message>
        <source>No file to receive!</source>
        <translation>Keine Datei zu empfangen!</translation>
    </message>
    <message>
        <source>File loaded successfully!</source>
        <translation>Datei erfolgreich geladen!</translation>
    </message>
    <message>
        <source>the data block for unit %1 came marked as unit %2 (out of sequence)</source>
        <translation>der Datenblock für Einheit %1 kam als Einheit %2 gekennzeichnet (außer der Reihe)</translation>
    </message>
    <message>
        <source>the data block at unit %1 holds %2 bytes, not %3</source>
        <translation>der Datenblock bei Einheit %1 enthält %2 Bytes, nicht %3</translation>
    </message>
</context>
<context>
    <name>RecordingPlayerText</name>
    <message>
        <source>The recording cannot be played.</source>
        <translation>Die Aufnahme kann nicht abgespielt werden.</translation>
    </message>
</context>
<context>
    <name>RecordingWriterText</name>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>This recording&apos;s format (%1 bit, %2 Hz) does not fit FLAC: %3</source>
        <translation>Das Format dieser Aufnahme (%1 Bit, %2 Hz) passt nicht zu FLAC: %3</translation>
    </message>
    <message>
        <source>The FLAC encoder failed: %1</source>
        <translation>Der FLAC-Kodierer ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>nicht gestartet</translation>
    </message>
    <message>
        <source>The recording is too long for its header.</source>
        <translation>Die Aufnahme ist zu lang für ihren Kopf.</translation>
    </message>
</context>
<context>
    <name>ScanText</name>
    <message>
        <source>No connection available!</source>
        <translation>Keine Verbindung vorhanden!</translation>
    </message>
    <message>
        <source>Device doesn&apos;t respond!</source>
        <translation>Gerät antwortet nicht!</translation>
    </message>
    <message>
        <source>All data received!</source>
        <translation>Alle Daten empfangen!</translation>
    </message>
</context>
<context>
    <name>SlotCsvText</name>
    <message>
        <source>a quoted field is not closed</source>
        <translation>ein Feld in Anführungszeichen ist nicht geschlossen</translation>
    </message>
    <message>
        <source>no header line</source>
        <translation>keine Kopfzeile</translation>
    </message>
    <message>
        <source>unknown column &quot;%1&quot; (columns: %2)</source>
        <translation>unbekannte Spalte „%1“ (Spalten: %2)</translation>
    </message>
    <message>
        <source>column &quot;%1&quot; twice</source>
        <translation>Spalte „%1“ doppelt</translation>
    </message>
    <message>
        <source>no &quot;Slot&quot; column</source>
        <translation>keine Spalte „Slot“</translation>
    </message>
    <message>
        <source>%1 fields, the header has %2</source>
        <translation>%1 Felder, die Kopfzeile hat %2</translation>
    </message>
    <message>
        <source>Slot: &quot;%1&quot; is not 1 to 63</source>
        <translation>Slot: „%1“ ist nicht 1 bis 63</translation>
    </message>
    <message>
        <source>slot %1 again (first on line %2)</source>
        <translation>Speicherplatz %1 noch einmal (zuerst in Zeile %2)</translation>
    </message>
    <message>
        <source>Name: &quot;%1&quot; has a character the device cannot store</source>
        <translation>Name: „%1“ enthält ein Zeichen, das das Gerät nicht speichern kann</translation>
    </message>
    <message>
        <source>Name: &quot;%1&quot; is longer than %2 characters</source>
        <translation>Name: „%1“ ist länger als %2 Zeichen</translation>
    </message>
    <message>
        <source>Frequency (Hz): &quot;%1&quot; is not a frequency in Hz with at most one decimal</source>
        <translation>Frequency (Hz): „%1“ ist keine Frequenz in Hz mit höchstens einer Nachkommastelle</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not %3</source>
        <translation>%1: „%2“ ist nicht %3</translation>
    </message>
    <message>
        <source>0 to 255</source>
        <translation>0 bis 255</translation>
    </message>
    <message>
        <source>one of %1 or 0 to 255</source>
        <translation>eines von %1 oder 0 bis 255</translation>
    </message>
    <message>
        <source>Unsigned: &quot;%1&quot; is not 0 to 65535</source>
        <translation>Unsigned: „%1“ ist nicht 0 bis 65535</translation>
    </message>
    <message>
        <source>Signed: &quot;%1&quot; is not -32768 to 32767</source>
        <translation>Signed: „%1“ ist nicht -32768 bis 32767</translation>
    </message>
</context>
<context>
    <name>SystemText</name>
    <message>
        <source>File cannot be loaded into QAL!</source>
        <translation>Datei kann nicht in den QAL geladen werden!</translation>
    </message>
    <message>
        <source>File transfer finished successfully!</source>
        <translation>Dateiübertragung erfolgreich beendet!</translation>
    </message>
    <message>
        <source>Clearing memory:</source>
        <translation>Speicher wird gelöscht:</translation>
    </message>
    <message>
        <source>Bytes sent:</source>
        <translation>Bytes gesendet:</translation>
    </message>
    <message>
        <source>NACK_TX_Port: Data can not be sent to external task!</source>
        <translation>NACK_TX_Port: Daten können nicht an den externen Task gesendet werden!</translation>
    </message>
    <message>
        <source>NACK_TX_Queue: Data can not be sent to external task!</source>
        <translation>NACK_TX_Queue: Daten können nicht an den externen Task gesendet werden!</translation>
    </message>
    <message>
        <source>NACK_TX_Memory: Data can not be sent to external task!</source>
        <translation>NACK_TX_Memory: Daten können nicht an den externen Task gesendet werden!</translation>
    </message>
    <message>
        <source>NACK_RX_Queue: Configuration can not be saved!</source>
        <translation>NACK_RX_Queue: Konfiguration kann nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>NACK_RX_Time: Timeout at transfer!</source>
        <translation>NACK_RX_Time: Zeitüberschreitung bei der Übertragung!</translation>
    </message>
    <message>
        <source>NACK_RX_Data: Data failure at transfer!</source>
        <translation>NACK_RX_Data: Datenfehler bei der Übertragung!</translation>
    </message>
    <message>
        <source>Exception caused by device driver!</source>
        <translation>Ausnahme im Gerätetreiber!</translation>
    </message>
    <message>
        <source>No connection or file available!</source>
        <translation>Keine Verbindung oder keine Datei vorhanden!</translation>
    </message>
    <message>
        <source>No Target selected!</source>
        <translation>Kein Ziel ausgewählt!</translation>
    </message>
    <message>
        <source>No  *.QSW File!</source>
        <translation>Keine  *.QSW-Datei!</translation>
    </message>
    <message>
        <source>No  *.BIN File!</source>
        <translation>Keine  *.BIN-Datei!</translation>
    </message>
    <message>
        <source>File contains older firmware than installed, do you really want to install the old version (could drive the Pocket unaccessible)?</source>
        <translation>Die Datei enthält ältere Firmware als die installierte. Wollen Sie die alte Version wirklich installieren (der Pocket könnte unerreichbar werden)?</translation>
    </message>
    <message>
        <source>File contains older LAN driver than installed, do you really want to install the old version (could drive the Pocket unaccessible)?</source>
        <translation>Die Datei enthält einen älteren LAN-Treiber als den installierten. Wollen Sie die alte Version wirklich installieren (der Pocket könnte unerreichbar werden)?</translation>
    </message>
    <message>
        <source>File contains old firmware not compatible to newer LAN driver, please install firmware Vxx9 or higher!</source>
        <translation>Die Datei enthält alte Firmware, die nicht zum neueren LAN-Treiber passt, bitte Firmware Vxx9 oder höher installieren!</translation>
    </message>
    <message>
        <source>Firmware is not compatible to old LAN driver, please install LAN driver V03 or higher first!</source>
        <translation>Die Firmware passt nicht zum alten LAN-Treiber, bitte zuerst LAN-Treiber V03 oder höher installieren!</translation>
    </message>
    <message>
        <source>File is empty, nothing to install!</source>
        <translation>Die Datei ist leer, nichts zu installieren!</translation>
    </message>
    <message>
        <source>File is too large for the device!</source>
        <translation>Die Datei ist zu groß für das Gerät!</translation>
    </message>
    <message>
        <source>File name too short: character 10 must hold the version digit!</source>
        <translation>Dateiname zu kurz: Zeichen 10 muss die Versionsziffer enthalten!</translation>
    </message>
    <message>
        <source>Version of the device unknown, the file cannot be checked!</source>
        <translation>Version des Geräts unbekannt, die Datei kann nicht geprüft werden!</translation>
    </message>
    <message>
        <source>Error on reading!</source>
        <translation>Fehler beim Lesen!</translation>
    </message>
    <message>
        <source>Error on saving!</source>
        <translation>Fehler beim Speichern!</translation>
    </message>
</context>
<context>
    <name>TcpSocketText</name>
    <message>
        <source>No connection within %1 ms</source>
        <translation>Keine Verbindung innerhalb von %1 ms</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>The style &quot;Aqua Light Slate&quot; cannot be loaded: %1</source>
        <translation>Der Stil „Aqua Light Slate“ kann nicht geladen werden: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>qal-pocket: no display to open the window on (%1).
The commands run without one: qal-pocket --help lists them.
</source>
        <translation>qal-pocket: keine Anzeige, auf der sich das Fenster öffnen ließe (%1).
Die Befehle laufen ohne eine: qal-pocket --help listet sie auf.
</translation>
    </message>
</context>
<context>
    <name>qal::DisplayPage</name>
    <message>
        <source>Copied screen</source>
        <translation>Kopierter Bildschirm</translation>
    </message>
    <message>
        <source>Column:</source>
        <translation>Spalte:</translation>
    </message>
    <message>
        <source>Column</source>
        <translation>Spalte</translation>
    </message>
    <message>
        <source>&amp;Scan</source>
        <translation>&amp;Abtasten</translation>
    </message>
    <message>
        <source>Copies the chosen area of the device&apos;s screen into the picture</source>
        <translation>Kopiert den gewählten Bereich des Gerätebildschirms in das Bild</translation>
    </message>
    <message>
        <source>Ca&amp;ncel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Stops the running scan; the columns read so far stay in the picture</source>
        <translation>Hält die laufende Abtastung an; die bisher gelesenen Spalten bleiben im Bild</translation>
    </message>
    <message>
        <source>To &amp;Clipboard</source>
        <translation>In die &amp;Zwischenablage</translation>
    </message>
    <message>
        <source>Puts the whole picture on the clipboard</source>
        <translation>Legt das ganze Bild in die Zwischenablage</translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation>&amp;Live</translation>
    </message>
    <message>
        <source>Scans the area again and again while it is down; the clipboard and Save take the last complete frame</source>
        <translation>Tastet den Bereich immer wieder ab, solange er gedrückt ist; Zwischenablage und Speichern nehmen das letzte vollständige Bild</translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation>Fortschritt der Abtastung</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Area left (X)</source>
        <translation>Bereich links (X)</translation>
    </message>
    <message>
        <source>Area top (Y)</source>
        <translation>Bereich oben (Y)</translation>
    </message>
    <message>
        <source>Area width (W)</source>
        <translation>Bereichsbreite (W)</translation>
    </message>
    <message>
        <source>Area height (H)</source>
        <translation>Bereichshöhe (H)</translation>
    </message>
    <message>
        <source>Full VGA</source>
        <translation>Voll-VGA</translation>
    </message>
    <message>
        <source>Full WVGA</source>
        <translation>Voll-WVGA</translation>
    </message>
    <message>
        <source>Diagram VGA</source>
        <translation>Diagramm-VGA</translation>
    </message>
    <message>
        <source>Diagram WVGA</source>
        <translation>Diagramm-WVGA</translation>
    </message>
    <message>
        <source>The whole 640 × 480 screen</source>
        <translation>Der ganze Bildschirm mit 640 × 480</translation>
    </message>
    <message>
        <source>The whole 800 × 480 screen</source>
        <translation>Der ganze Bildschirm mit 800 × 480</translation>
    </message>
    <message>
        <source>The diagram of a 640 × 480 screen</source>
        <translation>Das Diagramm eines Bildschirms mit 640 × 480</translation>
    </message>
    <message>
        <source>The diagram of an 800 × 480 screen</source>
        <translation>Das Diagramm eines Bildschirms mit 800 × 480</translation>
    </message>
    <message>
        <source>Frame:</source>
        <translation>Rahmen:</translation>
    </message>
    <message>
        <source>Frame colour</source>
        <translation>Rahmenfarbe</translation>
    </message>
    <message>
        <source>The colour around the copied area; click or press Space to choose it</source>
        <translation>Die Farbe um den kopierten Bereich; zum Wählen klicken oder die Leertaste drücken</translation>
    </message>
    <message>
        <source>display scan</source>
        <translation>Bildschirmabtastung</translation>
    </message>
    <message>
        <source>Display scan: column %1 of %2</source>
        <translation>Bildschirmabtastung: Spalte %1 von %2</translation>
    </message>
    <message>
        <source>Live: waiting for the first complete frame</source>
        <translation>Live: Warten auf das erste vollständige Bild</translation>
    </message>
    <message>
        <source>Live: %1 frames/s, last complete frame %2 s ago</source>
        <translation>Live: %1 Bilder/s, letztes vollständiges Bild vor %2 s</translation>
    </message>
    <message>
        <source>No connection available!</source>
        <translation>Keine Verbindung vorhanden!</translation>
    </message>
    <message>
        <source>live display scan</source>
        <translation>Live-Bildschirmabtastung</translation>
    </message>
    <message>
        <source>Live ended after %1 frames</source>
        <translation>Live nach %1 Bildern beendet</translation>
    </message>
</context>
<context>
    <name>qal::DownloadPage</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Firmware-Datei</translation>
    </message>
    <message>
        <source>The firmware file chosen with File &gt; Open</source>
        <translation>Die mit Datei &gt; Öffnen gewählte Firmware-Datei</translation>
    </message>
    <message>
        <source>S&amp;ynchronize</source>
        <translation>S&amp;ynchronisieren</translation>
    </message>
    <message>
        <source>Asks the device which firmware image it runs</source>
        <translation>Fragt das Gerät, welches Firmware-Image es ausführt</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Bytes sent:</source>
        <translation>Bytes gesendet:</translation>
    </message>
    <message>
        <source>Bytes sent</source>
        <translation>Bytes gesendet</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Checks the chosen file against the device&apos;s versions and sends it</source>
        <translation>Prüft die gewählte Datei gegen die Versionen des Geräts und sendet sie</translation>
    </message>
    <message>
        <source>Pocket Software</source>
        <translation>Pocket-Software</translation>
    </message>
    <message>
        <source>LAN Driver</source>
        <translation>LAN-Treiber</translation>
    </message>
    <message>
        <source>Update target: the device&apos;s Pocket software (*.QSW)</source>
        <translation>Ziel des Updates: die Pocket-Software des Geräts (*.QSW)</translation>
    </message>
    <message>
        <source>Update target: the device&apos;s LAN driver (*.BIN)</source>
        <translation>Ziel des Updates: der LAN-Treiber des Geräts (*.BIN)</translation>
    </message>
    <message>
        <source>Update progress</source>
        <translation>Fortschritt des Updates</translation>
    </message>
    <message>
        <source>Running image</source>
        <translation>Laufendes Image</translation>
    </message>
    <message>
        <source>Factory Image active</source>
        <translation>Werksimage aktiv</translation>
    </message>
    <message>
        <source>Pocket Software active</source>
        <translation>Pocket-Software aktiv</translation>
    </message>
    <message>
        <source>mode check</source>
        <translation>Modusprüfung</translation>
    </message>
    <message>
        <source>Firmware update: the device clears its memory…</source>
        <translation>Firmware-Update: das Gerät löscht seinen Speicher…</translation>
    </message>
    <message>
        <source>Firmware update: %1 %2 of %3</source>
        <translation>Firmware-Update: %1 %2 von %3</translation>
    </message>
    <message>
        <source>firmware update</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>Not finished: %p%</source>
        <translation>Nicht beendet: %p%</translation>
    </message>
    <message>
        <source>Pocket Software *.Qsw|*.Qsw</source>
        <translation>Pocket-Software *.Qsw|*.Qsw</translation>
    </message>
    <message>
        <source>LAN Driver *.Bin|*.Bin</source>
        <translation>LAN-Treiber *.Bin|*.Bin</translation>
    </message>
</context>
<context>
    <name>qal::MemoryPage</name>
    <message>
        <source>No valid reply for slot(s) %1. These slots keep what the memory image held before.</source>
        <translation>Keine gültige Antwort für Speicherplatz/-plätze %1. Diese Plätze behalten, was das Speicherabbild vorher enthielt.</translation>
    </message>
    <message>
        <source>Nothing was written: the memory image holds %1 bytes, %2 whole slots of %3, and a memory file holds %4. Writing it would clear the slots it does not reach.</source>
        <translation>Nichts wurde geschrieben: das Speicherabbild enthält %1 Bytes, %2 ganze Speicherplätze von %3, und eine Speicherdatei enthält %4. Es zu schreiben würde die Plätze löschen, die es nicht erreicht.</translation>
    </message>
    <message>
        <source>Memory slots</source>
        <translation>Speicherplätze</translation>
    </message>
    <message>
        <source>One memory slot per row; the name and the last column can be edited</source>
        <translation>Ein Speicherplatz je Zeile; der Name und die letzte Spalte lassen sich bearbeiten</translation>
    </message>
    <message>
        <source>Source of the slots</source>
        <translation>Herkunft der Speicherplätze</translation>
    </message>
    <message>
        <source>Reads all 63 memory slots from the device</source>
        <translation>Liest alle 63 Speicherplätze aus dem Gerät</translation>
    </message>
    <message>
        <source>Bytes transferred</source>
        <translation>Übertragene Bytes</translation>
    </message>
    <message>
        <source>Writes all 63 memory slots to the device</source>
        <translation>Schreibt alle 63 Speicherplätze in das Gerät</translation>
    </message>
    <message>
        <source>Clears all memory slots of the device (asks first)</source>
        <translation>Löscht alle Speicherplätze des Geräts (fragt vorher)</translation>
    </message>
    <message>
        <source>&amp;Compare with file…</source>
        <translation>Mit Datei &amp;vergleichen…</translation>
    </message>
    <message>
        <source>Marks the cells that differ from a memory file; the next read or open clears the marks</source>
        <translation>Markiert die Zellen, die von einer Speicherdatei abweichen; das nächste Lesen oder Öffnen löscht die Markierungen</translation>
    </message>
    <message>
        <source>Comparison</source>
        <translation>Vergleich</translation>
    </message>
    <message>
        <source>slot transfer</source>
        <translation>Speicherplatz-Übertragung</translation>
    </message>
    <message>
        <source>The name was not stored: a memory slot holds only Western European characters.</source>
        <translation>Der Name wurde nicht gespeichert: ein Speicherplatz fasst nur westeuropäische Zeichen.</translation>
    </message>
    <message>
        <source>Try to read out...</source>
        <translation>Versuche auszulesen...</translation>
    </message>
    <message>
        <source>%1 of %2 slots were read.</source>
        <translation>%1 von %2 Speicherplätzen wurden gelesen.</translation>
    </message>
    <message>
        <source>Read from QAL71!</source>
        <translation>Aus QAL71 gelesen!</translation>
    </message>
    <message>
        <source>Read from QAL71: %1 of %2 slots</source>
        <translation>Aus QAL71 gelesen: %1 von %2 Speicherplätzen</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Slot %1: %2 differ from %3 (%4 bytes)</source>
        <translation>Speicherplatz %1: %2 weichen von %3 ab (%4 Bytes)</translation>
    </message>
    <message>
        <source>Slot %1, %2: &quot;%3&quot; here, &quot;%4&quot; in %5</source>
        <translation>Speicherplatz %1, %2: „%3“ hier, „%4“ in %5</translation>
    </message>
    <message>
        <source>No slot differs from %1</source>
        <translation>Kein Speicherplatz weicht von %1 ab</translation>
    </message>
    <message>
        <source>1 slot differs from %1</source>
        <translation>1 Speicherplatz weicht von %1 ab</translation>
    </message>
    <message>
        <source>%1 slots differ from %2</source>
        <translation>%1 Speicherplätze weichen von %2 ab</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Memory file *.Mem|*.Mem</source>
        <translation>Speicherplatz-Datei *.Mem|*.Mem</translation>
    </message>
</context>
<context>
    <name>qal::PageHost</name>
    <message>
        <source>Pocket Software *.QSW|*.QSW|LAN Driver *.BIN|*.BIN</source>
        <translation>Pocket-Software *.QSW|*.QSW|LAN-Treiber *.BIN|*.BIN</translation>
    </message>
</context>
<context>
    <name>qal::ReceiverPage</name>
    <message>
        <source>Receiver display</source>
        <translation>Empfängeranzeige</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>Level down</source>
        <translation>Pegel herunter</translation>
    </message>
    <message>
        <source>Level up</source>
        <translation>Pegel hinauf</translation>
    </message>
    <message>
        <source>&amp;Capture</source>
        <translation>Er&amp;fassen</translation>
    </message>
    <message>
        <source>Display position</source>
        <translation>Anzeigeposition</translation>
    </message>
    <message>
        <source>&amp;Audio</source>
        <translation>&amp;Audio</translation>
    </message>
    <message>
        <source>Lists the PC&apos;s audio output devices</source>
        <translation>Listet die Audioausgabegeräte des PCs auf</translation>
    </message>
    <message>
        <source>Audio output device</source>
        <translation>Audioausgabegerät</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige ganze Zahl</translation>
    </message>
    <message>
        <source>Sample: 0</source>
        <translation>Sample: 0</translation>
    </message>
    <message>
        <source>Samplerate: 0</source>
        <translation>Abtastrate: 0</translation>
    </message>
</context>
<context>
    <name>qal::RecorderPage</name>
    <message>
        <source>&amp;Load List</source>
        <translation>Liste &amp;laden</translation>
    </message>
    <message>
        <source>Lists the recordings stored in the device</source>
        <translation>Listet die im Gerät gespeicherten Aufnahmen auf</translation>
    </message>
    <message>
        <source>Recordings</source>
        <translation>Aufnahmen</translation>
    </message>
    <message>
        <source>The device&apos;s recordings; the chosen row is copied</source>
        <translation>Die Aufnahmen des Geräts; die gewählte Zeile wird kopiert</translation>
    </message>
    <message>
        <source>&amp;Copy File</source>
        <translation>Datei &amp;kopieren</translation>
    </message>
    <message>
        <source>Copies the chosen recording into the folder on the right</source>
        <translation>Kopiert die gewählte Aufnahme in den Ordner rechts</translation>
    </message>
    <message>
        <source>Copy progress</source>
        <translation>Fortschritt der Kopie</translation>
    </message>
    <message>
        <source>Decompress to WAV</source>
        <translation>Nach WAV dekomprimieren</translation>
    </message>
    <message>
        <source>Ticked: a WAV file; not ticked: the device&apos;s data as sent (.HEX)</source>
        <translation>Angekreuzt: eine WAV-Datei; nicht angekreuzt: die Daten des Geräts wie gesendet (.HEX)</translation>
    </message>
    <message>
        <source>Ticked: the decompressed recording as a FLAC file (File&lt;row&gt;.FLAC) instead of WAV</source>
        <translation>Angekreuzt: die dekomprimierte Aufnahme als FLAC-Datei (File&lt;row&gt;.FLAC) statt WAV</translation>
    </message>
    <message>
        <source>Compression Rate:</source>
        <translation>Kompressionsrate:</translation>
    </message>
    <message>
        <source>Compression rate</source>
        <translation>Kompressionsrate</translation>
    </message>
    <message>
        <source>Target drive</source>
        <translation>Ziellaufwerk</translation>
    </message>
    <message>
        <source>The drive the copies go to</source>
        <translation>Das Laufwerk, auf das die Kopien gehen</translation>
    </message>
    <message>
        <source>Target folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>The folder the copies go to</source>
        <translation>Der Ordner, in den die Kopien gehen</translation>
    </message>
    <message>
        <source>Files in the target folder</source>
        <translation>Dateien im Zielordner</translation>
    </message>
    <message>
        <source>Copies go to</source>
        <translation>Kopien gehen nach</translation>
    </message>
    <message>
        <source>The folder the copies go to, whole</source>
        <translation>Der Ordner, in den die Kopien gehen, ganz</translation>
    </message>
    <message>
        <source>&amp;Open recording…</source>
        <translation>Aufnahme ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Shows a .WAV or .FLAC file or a raw .HEX copy below, to see and play</source>
        <translation>Zeigt eine .WAV- oder .FLAC-Datei oder eine rohe .HEX-Kopie unten, zum Ansehen und Abspielen</translation>
    </message>
    <message>
        <source>recording list</source>
        <translation>Aufnahmeliste</translation>
    </message>
    <message>
        <source>recording copy</source>
        <translation>Aufnahmekopie</translation>
    </message>
    <message>
        <source>Recordings *.WAV, *.FLAC, *.HEX|*.WAV;*.FLAC;*.HEX|WAV files *.WAV|*.WAV|FLAC files *.FLAC|*.FLAC|Raw copies *.HEX|*.HEX</source>
        <translation>Aufnahmen *.WAV, *.FLAC, *.HEX|*.WAV;*.FLAC;*.HEX|WAV-Dateien *.WAV|*.WAV|FLAC-Dateien *.FLAC|*.FLAC|Rohkopien *.HEX|*.HEX</translation>
    </message>
</context>
<context>
    <name>qal::RecordingView</name>
    <message>
        <source>Plays the recording to the audio output chosen on the receiver page (or the system&apos;s default)</source>
        <translation>Spielt die Aufnahme über die auf der Empfängerseite gewählte Audioausgabe ab (oder über die Standardausgabe des Systems)</translation>
    </message>
    <message>
        <source>This machine has no audio output: the recording cannot be played.</source>
        <translation>Dieser Rechner hat keine Audioausgabe: Die Aufnahme kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>Waveform</source>
        <translation>Wellenform</translation>
    </message>
    <message>
        <source>Both channels, channel 1 above channel 2; click to play from there</source>
        <translation>Beide Kanäle, Kanal 1 über Kanal 2; ein Klick spielt ab dieser Stelle</translation>
    </message>
    <message>
        <source>Left and Right move the play position, Page Up and Page Down in larger steps, Home and End to the start and the end; Space plays or pauses</source>
        <translation>Links und Rechts verschieben die Abspielposition, Bild auf und Bild ab in größeren Schritten, Pos1 und Ende an Anfang und Ende; Leertaste spielt ab oder hält an</translation>
    </message>
    <message>
        <source>Cannot decode &quot;%1&quot; into a temporary file.</source>
        <translation>„%1“ kann nicht in eine temporäre Datei dekodiert werden.</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>No recording shown: copy one or open a .WAV, .FLAC or .HEX file</source>
        <translation>Keine Aufnahme angezeigt: Kopieren Sie eine oder öffnen Sie eine .WAV-, .FLAC- oder .HEX-Datei</translation>
    </message>
    <message>
        <source>Recording shown</source>
        <translation>Angezeigte Aufnahme</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Playback position</source>
        <translation>Abspielposition</translation>
    </message>
    <message>
        <source>A .HEX file does not say how it was recorded: the format it is read with</source>
        <translation>Eine .HEX-Datei sagt nicht, wie aufgenommen wurde: das Format, mit dem sie gelesen wird</translation>
    </message>
    <message>
        <source>&amp;Read as:</source>
        <translation>&amp;Lesen als:</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Copying %1…</source>
        <translation>%1 wird kopiert …</translation>
    </message>
    <message>
        <source>Copying %1: %2, %3 so far</source>
        <translation>%1 wird kopiert: %2, bisher %3</translation>
    </message>
    <message>
        <source>%1 samples/s, %2-bit, %3-byte sub-blocks</source>
        <translation>%1 Samples/s, %2 Bit, Unterblöcke zu %3 Byte</translation>
    </message>
    <message>
        <source>%1 samples/s, %2-bit samples</source>
        <translation>%1 Samples/s, Samples zu %2 Bit</translation>
    </message>
</context>
<context>
    <name>qal::TFMain</name>
    <message>
        <source>USB / WLAN Interface to QAL Pocket</source>
        <translation>USB-/WLAN-Schnittstelle zum QAL Pocket</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Interface</source>
        <translation>Sch&amp;nittstelle</translation>
    </message>
    <message>
        <source>Find &amp;WLAN Connection</source>
        <translation>&amp;WLAN-Verbindung suchen</translation>
    </message>
    <message>
        <source>Device &amp;Address…</source>
        <translation>Geräte&amp;adresse…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>Ans&amp;icht</translation>
    </message>
    <message>
        <source>&amp;Service Pages</source>
        <translation>&amp;Service-Seiten</translation>
    </message>
    <message>
        <source>Shows the memory-slot page and the receiver page</source>
        <translation>Zeigt die Seite der Speicherplätze und die Empfängerseite</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>WLAN Access to Device:</source>
        <translation>WLAN-Zugang zum Gerät:</translation>
    </message>
    <message>
        <source>Ticked while the utility holds a working connection to the device</source>
        <translation>Angekreuzt, solange das Programm eine funktionierende Verbindung zum Gerät hält</translation>
    </message>
    <message>
        <source>Device version</source>
        <translation>Geräteversion</translation>
    </message>
    <message>
        <source>The device&apos;s LAN driver and Pocket software versions</source>
        <translation>Die Versionen des LAN-Treibers und der Pocket-Software des Geräts</translation>
    </message>
    <message>
        <source>Device: %1</source>
        <translation>Gerät: %1</translation>
    </message>
    <message>
        <source>connection to %1 lost</source>
        <translation>Verbindung zu %1 verloren</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>image unknown</source>
        <translation>Image unbekannt</translation>
    </message>
    <message>
        <source>no version text</source>
        <translation>kein Versionstext</translation>
    </message>
    <message>
        <source>Device address: %1</source>
        <translation>Geräteadresse: %1</translation>
    </message>
    <message>
        <source>
Reason: %1</source>
        <translation>
Grund: %1</translation>
    </message>
    <message>
        <source>Close application?</source>
        <translation>Programm beenden?</translation>
    </message>
    <message>
        <source>A %1 is running. Stop it and close?</source>
        <translation>Ein Auftrag läuft (%1). Abbrechen und beenden?</translation>
    </message>
    <message>
        <source>The device address the utility connects to</source>
        <translation>Die Geräteadresse, mit der sich das Programm verbindet</translation>
    </message>
    <message>
        <source>The state of the connection to the device</source>
        <translation>Der Zustand der Verbindung zum Gerät</translation>
    </message>
    <message>
        <source>The firmware image the device runs</source>
        <translation>Das Firmware-Abbild, das auf dem Gerät läuft</translation>
    </message>
    <message>
        <source>The device&apos;s version text</source>
        <translation>Der Versionstext des Geräts</translation>
    </message>
    <message>
        <source>What the running job is doing</source>
        <translation>Was der laufende Auftrag gerade tut</translation>
    </message>
    <message>
        <source>Update Pocket</source>
        <translation>Pocket aktualisieren</translation>
    </message>
    <message>
        <source>Display Copy</source>
        <translation>Bildschirmkopie</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Rekorder</translation>
    </message>
</context>
</TS>
