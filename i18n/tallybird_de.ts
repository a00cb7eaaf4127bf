<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>App</name>
    <message>
        <source>Skipped at %1: this plan reports no 5-hour window.</source>
        <translation>Um %1 übersprungen: Dieser Tarif meldet kein 5-Stunden-Fenster.</translation>
    </message>
    <message>
        <source>Skipped at %1: the 5-hour window was already running.</source>
        <translation>Um %1 übersprungen: Das 5-Stunden-Fenster lief bereits.</translation>
    </message>
    <message>
        <source>This account has no launcher.</source>
        <translation>Dieses Konto hat keinen Starter.</translation>
    </message>
    <message>
        <source>Didn&apos;t start: %1</source>
        <translation>Nicht gestartet: %1</translation>
    </message>
    <message>
        <source>Started at %1.</source>
        <translation>Um %1 gestartet.</translation>
    </message>
    <message>
        <source>claude-auto switched to %1</source>
        <translation>claude-auto nutzt jetzt %1</translation>
    </message>
    <message>
        <source>%1 reached 100%. New claude-auto sessions use %2.</source>
        <translation>%1 hat 100 % erreicht. Neue claude-auto-Sitzungen nutzen %2.</translation>
    </message>
    <message>
        <source>The active account</source>
        <translation>Das aktive Konto</translation>
    </message>
    <message>
        <source>another account</source>
        <translation>ein anderes Konto</translation>
    </message>
    <message>
        <source>%1 sign-in failed</source>
        <translation>Anmeldung bei %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Sign-out failed</source>
        <translation>Abmelden fehlgeschlagen</translation>
    </message>
    <message>
        <source>You&apos;ll hear about limits passing %1.</source>
        <translation>Sie werden benachrichtigt, wenn ein Limit %1 überschreitet.</translation>
    </message>
    <message>
        <source>Tallybird notifications work</source>
        <translation>Tallybird-Benachrichtigungen funktionieren</translation>
    </message>
    <message>
        <source>automatic</source>
        <translation>automatisch</translation>
    </message>
    <message>
        <source>hidden</source>
        <translation>ausgeblendet</translation>
    </message>
    <message>
        <source>Menu Bar Items</source>
        <translation>Menüleisten-Elemente</translation>
    </message>
    <message>
        <source>Add Menu Bar Item</source>
        <translation>Menüleisten-Element hinzufügen</translation>
    </message>
    <message>
        <source>Combine All into One Item</source>
        <translation>Alle zu einem Element zusammenfassen</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Custom: %1…</source>
        <translation>Eigene: %1…</translation>
    </message>
    <message>
        <source>Custom Text…</source>
        <translation>Eigener Text…</translation>
    </message>
    <message>
        <source>Show Time Until Reset</source>
        <translation>Zeit bis zum Reset anzeigen</translation>
    </message>
    <message>
        <source>Metrics</source>
        <translation>Messwerte</translation>
    </message>
    <message>
        <source>Value Labels</source>
        <translation>Wertbeschriftungen</translation>
    </message>
    <message>
        <source>Split into Separate Items</source>
        <translation>In einzelne Elemente aufteilen</translation>
    </message>
    <message>
        <source>Remove from Menu Bar</source>
        <translation>Aus der Menüleiste entfernen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Menu bar label</source>
        <translation>Menüleisten-Beschriftung</translation>
    </message>
    <message>
        <source>Shown before this item&apos;s values, replacing their own labels.</source>
        <translation>Steht vor den Werten dieses Elements und ersetzt deren eigene Beschriftungen.</translation>
    </message>
    <message>
        <source>Label for %1</source>
        <translation>Beschriftung für %1</translation>
    </message>
    <message>
        <source>Leave empty to hide the label. The automatic label is “%1”.</source>
        <translation>Leer lassen, um die Beschriftung auszublenden. Die automatische Beschriftung lautet „%1“.</translation>
    </message>
    <message>
        <source>Use Automatic</source>
        <translation>Automatische verwenden</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>Pink</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>Türkis</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Farben</translation>
    </message>
    <message>
        <source>Show Percent Used</source>
        <translation>Genutzte Prozent anzeigen</translation>
    </message>
    <message>
        <source>Show Percent Remaining</source>
        <translation>Verbleibende Prozent anzeigen</translation>
    </message>
    <message>
        <source>Show Time Marker</source>
        <translation>Zeitmarke anzeigen</translation>
    </message>
    <message>
        <source>A tick on bars and rings where an even pace would be by now.</source>
        <translation>Ein Strich auf Balken und Ringen, wo ein gleichmäßiger Verbrauch jetzt stünde.</translation>
    </message>
    <message>
        <source>Color by Pace</source>
        <translation>Nach Tempo färben</translation>
    </message>
    <message>
        <source>Green when you&apos;re using less than an even pace, blue when on pace, red when ahead of it.</source>
        <translation>Grün, wenn Sie langsamer als gleichmäßig verbrauchen, blau im Plan, rot darüber.</translation>
    </message>
    <message>
        <source>Show Provider Icons</source>
        <translation>Anbietersymbole anzeigen</translation>
    </message>
    <message>
        <source>By Usage Level</source>
        <translation>Nach Auslastung</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>Einfarbig</translation>
    </message>
    <message>
        <source>Other: %1…</source>
        <translation>Andere: %1…</translation>
    </message>
    <message>
        <source>Other Color…</source>
        <translation>Andere Farbe…</translation>
    </message>
    <message>
        <source>Menu bar color</source>
        <translation>Menüleistenfarbe</translation>
    </message>
    <message>
        <source>A hex color such as #3B82F6.</source>
        <translation>Eine Hex-Farbe wie #3B82F6.</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Updated %1 ago</source>
        <translation>Vor %1 aktualisiert</translation>
    </message>
    <message>
        <source> · next in %1</source>
        <translation> · nächste in %1</translation>
    </message>
    <message>
        <source>No accounts yet. Sign in to see your usage.</source>
        <translation>Noch keine Konten. Melden Sie sich an, um Ihre Nutzung zu sehen.</translation>
    </message>
    <message>
        <source>Set Up Tallybird…</source>
        <translation>Tallybird einrichten…</translation>
    </message>
    <message>
        <source>Sign In Again to %1 (%2)…</source>
        <translation>Erneut bei %1 anmelden (%2)…</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Refresh Now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Refresh Every</source>
        <translation>Aktualisierungsintervall</translation>
    </message>
    <message>
        <source>Reset Times</source>
        <translation>Reset-Zeiten</translation>
    </message>
    <message>
        <source>Waiting for sign-in in your browser…</source>
        <translation>Warte auf die Anmeldung im Browser…</translation>
    </message>
    <message>
        <source>Cancel Sign-In</source>
        <translation>Anmeldung abbrechen</translation>
    </message>
    <message>
        <source>Sign In with Claude…</source>
        <translation>Mit Claude anmelden…</translation>
    </message>
    <message>
        <source>Sign In with ChatGPT…</source>
        <translation>Mit ChatGPT anmelden…</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>claude-auto Account</source>
        <translation>claude-auto-Konto</translation>
    </message>
    <message>
        <source>History…</source>
        <translation>Verlauf…</translation>
    </message>
    <message>
        <source>About Tallybird</source>
        <translation>Über Tallybird</translation>
    </message>
    <message>
        <source>Install Update %1…</source>
        <translation>Update %1 installieren…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit Tallybird</source>
        <translation>Tallybird beenden</translation>
    </message>
    <message>
        <source>Tallybird %1 is available</source>
        <translation>Tallybird %1 ist verfügbar</translation>
    </message>
    <message>
        <source>Click to see what&apos;s new and install it.</source>
        <translation>Klicken Sie, um die Neuerungen zu sehen und das Update zu installieren.</translation>
    </message>
    <message>
        <source>Tallybird is up to date.</source>
        <translation>Tallybird ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Version %1 is the newest version.</source>
        <translation>Version %1 ist die neueste Version.</translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates.</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Waiting for the keyring to save the sign-in…</source>
        <translation>Warte darauf, dass der Schlüsselbund die Anmeldung speichert…</translation>
    </message>
    <message>
        <source>Couldn&apos;t save settings: %1</source>
        <translation>Einstellungen konnten nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the menu bar layout: %1</source>
        <translation>Die Anordnung der Menüleiste konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the account list: %1</source>
        <translation>Die Kontenliste konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save shortcuts: %1</source>
        <translation>Tastenkürzel konnten nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the alert state: %1</source>
        <translation>Der Stand der Benachrichtigungen konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the Claude Code settings: %1</source>
        <translation>Die Claude-Code-Einstellungen konnten nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t save the usage history: %1</source>
        <translation>Der Nutzungsverlauf konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>AppUI</name>
    <message>
        <source>%1 passed %2</source>
        <translation>%1 hat %2 überschritten</translation>
    </message>
    <message>
        <source>%1 is at %2.</source>
        <translation>%1 steht bei %2.</translation>
    </message>
    <message>
        <source> Resets in %1 (%2).</source>
        <translation> Reset in %1 (%2).</translation>
    </message>
    <message>
        <source>%1 has reset</source>
        <translation>%1 wurde zurückgesetzt</translation>
    </message>
    <message>
        <source>%1 has a fresh window.</source>
        <translation>%1 hat ein neues Zeitfenster.</translation>
    </message>
    <message>
        <source>your account</source>
        <translation>Ihr Konto</translation>
    </message>
    <message>
        <source>Sign in to %1 again</source>
        <translation>Erneut bei %1 anmelden</translation>
    </message>
    <message>
        <source>Tallybird</source>
        <translation>Tallybird</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message>
        <source>Claude and ChatGPT plan limits in your menu bar.</source>
        <translation>Die Limits Ihrer Claude- und ChatGPT-Tarife in der Menüleiste.</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Your data</source>
        <translation>Ihre Daten</translation>
    </message>
    <message>
        <source>Login keyring</source>
        <translation>Anmelde-Schlüsselbund</translation>
    </message>
    <message>
        <source>Sign-ins</source>
        <translation>Anmeldungen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Settings and history</source>
        <translation>Einstellungen und Verlauf</translation>
    </message>
    <message>
        <source>Tallybird talks only to Claude, ChatGPT and their status pages. It never changes the logins of Claude Code or the Codex CLI.</source>
        <translation>Tallybird spricht nur mit Claude, ChatGPT und deren Statusseiten. Die Anmeldungen von Claude Code und der Codex-CLI verändert es nie.</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Not affiliated with Anthropic or OpenAI. Claude and ChatGPT are trademarks of their owners.</source>
        <translation>Nicht mit Anthropic oder OpenAI verbunden. Claude und ChatGPT sind Marken ihrer jeweiligen Inhaber.</translation>
    </message>
    <message>
        <source>Install Update %1…</source>
        <translation>Update %1 installieren…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen…</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>Erneut anmelden</translation>
    </message>
    <message>
        <source>Refresh failing</source>
        <translation>Aktualisierung schlägt fehl</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>Nickname (optional)</source>
        <translation>Spitzname (optional)</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Spitzname</translation>
    </message>
    <message>
        <source>Suggest a fun name</source>
        <translation>Einen lustigen Namen vorschlagen</translation>
    </message>
    <message>
        <source>Sign In Again…</source>
        <translation>Erneut anmelden…</translation>
    </message>
    <message>
        <source>Resume Refreshing</source>
        <translation>Aktualisierung fortsetzen</translation>
    </message>
    <message>
        <source>Pause Refreshing</source>
        <translation>Aktualisierung pausieren</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Sign Out…</source>
        <translation>Abmelden…</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>No accounts yet.</source>
        <translation>Noch keine Konten.</translation>
    </message>
    <message>
        <source>Add an account</source>
        <translation>Konto hinzufügen</translation>
    </message>
    <message>
        <source>Sign In with Claude…</source>
        <translation>Mit Claude anmelden…</translation>
    </message>
    <message>
        <source>Sign In with ChatGPT…</source>
        <translation>Mit ChatGPT anmelden…</translation>
    </message>
    <message>
        <source>Sign-in happens in your browser. Claude Code&apos;s and Codex&apos;s own logins are never touched.</source>
        <translation>Die Anmeldung erfolgt im Browser. Die eigenen Anmeldungen von Claude Code und Codex bleiben unberührt.</translation>
    </message>
    <message>
        <source>The order here is the order in the popover and menus.</source>
        <translation>Diese Reihenfolge gilt auch in der Übersicht und in den Menüs.</translation>
    </message>
    <message>
        <source>Sign out of %1?</source>
        <translation>Von %1 abmelden?</translation>
    </message>
    <message>
        <source>Its saved sign-in is removed from your keyring and its limits leave the menu bar.</source>
        <translation>Die gespeicherte Anmeldung wird aus Ihrem Schlüsselbund entfernt und seine Limits verschwinden aus der Menüleiste.</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Add Launcher</source>
        <translation>Starter hinzufügen</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>By usage level</source>
        <translation>Nach Auslastung</translation>
    </message>
    <message>
        <source>Monochrome</source>
        <translation>Einfarbig</translation>
    </message>
    <message>
        <source>One color</source>
        <translation>Eine Farbe</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Farben</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Percent used</source>
        <translation>Genutzte Prozent</translation>
    </message>
    <message>
        <source>Percent remaining</source>
        <translation>Verbleibende Prozent</translation>
    </message>
    <message>
        <source>Show</source>
        <extracomment>Label of a choice between percent used and percent remaining.</extracomment>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Show time marker</source>
        <translation>Zeitmarke anzeigen</translation>
    </message>
    <message>
        <source>A tick on bars and rings where an even pace would be by now.</source>
        <translation>Ein Strich auf Balken und Ringen, wo ein gleichmäßiger Verbrauch jetzt stünde.</translation>
    </message>
    <message>
        <source>Color the marker by pace</source>
        <translation>Zeitmarke nach Tempo färben</translation>
    </message>
    <message>
        <source>Green when under an even pace, blue on pace, red ahead of it.</source>
        <translation>Grün unter Plan, blau im Plan, rot über Plan.</translation>
    </message>
    <message>
        <source>Show provider icons</source>
        <translation>Anbietersymbole anzeigen</translation>
    </message>
    <message>
        <source>A Claude or ChatGPT mark before each provider&apos;s values.</source>
        <translation>Ein Claude- oder ChatGPT-Zeichen vor den Werten jedes Anbieters.</translation>
    </message>
    <message>
        <source>Auto-start session</source>
        <translation>Sitzung automatisch starten</translation>
    </message>
    <message>
        <source>At each time (or up to 30 minutes later if the computer was asleep), if the 5-hour window isn&apos;t already running, Tallybird runs your own claude command with a one-line prompt on the smallest model, from an empty folder, with no tools or hooks. It uses a little of your quota. Start Now always runs.</source>
        <translation>Zu jeder Uhrzeit (oder bis zu 30 Minuten später, falls der Computer im Ruhezustand war) führt Tallybird, sofern das 5-Stunden-Fenster nicht schon läuft, Ihren eigenen claude-Befehl mit einer einzeiligen Eingabe auf dem kleinsten Modell aus – in einem leeren Ordner, ohne Werkzeuge oder Hooks. Das verbraucht ein wenig Ihres Kontingents. „Jetzt starten“ läuft immer.</translation>
    </message>
    <message>
        <source>Start a 5-hour window at set times</source>
        <translation>5-Stunden-Fenster zu festen Zeiten starten</translation>
    </message>
    <message>
        <source>This account&apos;s plan reports no 5-hour window, so there&apos;s nothing to start.</source>
        <translation>Der Tarif dieses Kontos meldet kein 5-Stunden-Fenster, daher gibt es nichts zu starten.</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>Add Time</source>
        <translation>Uhrzeit hinzufügen</translation>
    </message>
    <message>
        <source>Weekdays only</source>
        <translation>Nur werktags</translation>
    </message>
    <message>
        <source>Start Now</source>
        <translation>Jetzt starten</translation>
    </message>
    <message>
        <source>Running claude…</source>
        <translation>claude läuft…</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Status line</source>
        <translation>Statuszeile</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Update</source>
        <extracomment>Button: replaces an installed status-line script with the current one.</extracomment>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message numerus="yes">
        <source>Claude Code shows this line under its prompt and re-runs it every %n seconds, so option changes show up without restarting. The script only reads a small file Tallybird keeps up to date: no credentials, no network. Your settings.json is backed up before each change.</source>
        <translation>
            <numerusform>Claude Code zeigt diese Zeile unter der Eingabeaufforderung und führt sie jede Sekunde neu aus, sodass geänderte Optionen ohne Neustart erscheinen. Das Skript liest nur eine kleine Datei, die Tallybird aktuell hält: keine Zugangsdaten, kein Netzwerk. Ihre settings.json wird vor jeder Änderung gesichert.</numerusform>
            <numerusform>Claude Code zeigt diese Zeile unter der Eingabeaufforderung und führt sie alle %n Sekunden neu aus, sodass geänderte Optionen ohne Neustart erscheinen. Das Skript liest nur eine kleine Datei, die Tallybird aktuell hält: keine Zugangsdaten, kein Netzwerk. Ihre settings.json wird vor jeder Änderung gesichert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Reruz OZA (removed)</source>
        <translation>Reruz OZA (entfernt)</translation>
    </message>
    <message>
        <source>The Reruz OZA&apos;s hook is still in Claude Code</source>
        <translation>Der Hook des Reruz OZA steht noch in Claude Code</translation>
    </message>
    <message>
        <source>The Reruz OZA has been removed from Tallybird. Its hook does nothing now, but you can take it out of your Claude Code settings. Only Tallybird&apos;s own entries are removed, and settings.json is backed up first.</source>
        <translation>Der Reruz OZA wurde aus Tallybird entfernt. Sein Hook bewirkt nichts mehr, Sie können ihn aber aus Ihren Claude-Code-Einstellungen entfernen. Dabei werden nur die Einträge von Tallybird entfernt, und settings.json wird vorher gesichert.</translation>
    </message>
    <message>
        <source>Not installed</source>
        <translation>Nicht installiert</translation>
    </message>
    <message>
        <source>Installed in ~/.claude</source>
        <translation>In ~/.claude installiert</translation>
    </message>
    <message>
        <source>Installed, update available</source>
        <translation>Installiert, Update verfügbar</translation>
    </message>
    <message>
        <source>Adds the effort level and refreshes every %1 s while Claude Code is idle.</source>
        <translation>Zeigt die Aufwandsstufe und aktualisiert alle %1 s, solange Claude Code untätig ist.</translation>
    </message>
    <message>
        <source>Claude Code already has a status line</source>
        <translation>Claude Code hat bereits eine Statuszeile</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Uninstalling later puts this one back.</source>
        <translation>Wenn Sie später deinstallieren, wird diese wiederhergestellt.</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>Refreshing</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Refresh every</source>
        <translation>Aktualisieren alle</translation>
    </message>
    <message>
        <source>Usage also refreshes after sleep, when the network comes back, and on Refresh Now.</source>
        <translation>Die Nutzung wird auch nach dem Ruhezustand, bei wiederhergestelltem Netzwerk und mit „Jetzt aktualisieren“ aktualisiert.</translation>
    </message>
    <message>
        <source>Popover</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Reset times</source>
        <translation>Reset-Zeiten</translation>
    </message>
    <message>
        <source>Clock</source>
        <translation>Uhr</translation>
    </message>
    <message>
        <source>No samples in this range.</source>
        <translation>Keine Messwerte in diesem Zeitraum.</translation>
    </message>
    <message>
        <source>Used</source>
        <extracomment>Chart series: the percentage of a limit used.</extracomment>
        <translation>Genutzt</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Schwellenwert</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <source>History stays on this computer for 90 days: percentages and reset times only. Signing out of an account deletes its history.</source>
        <translation>Der Verlauf bleibt 90 Tage auf diesem Computer: nur Prozentwerte und Reset-Zeiten. Wenn Sie sich von einem Konto abmelden, wird sein Verlauf gelöscht.</translation>
    </message>
    <message>
        <source>No history yet. It builds up as usage refreshes.</source>
        <translation>Noch kein Verlauf. Er entsteht mit jeder Aktualisierung der Nutzung.</translation>
    </message>
    <message>
        <source>This Limit as CSV…</source>
        <translation>Dieses Limit als CSV…</translation>
    </message>
    <message>
        <source>This Limit as JSON…</source>
        <translation>Dieses Limit als JSON…</translation>
    </message>
    <message>
        <source>Everything as CSV…</source>
        <translation>Alles als CSV…</translation>
    </message>
    <message>
        <source>Everything as JSON…</source>
        <translation>Alles als JSON…</translation>
    </message>
    <message>
        <source>24 Hours</source>
        <translation>24 Stunden</translation>
    </message>
    <message>
        <source>7 Days</source>
        <translation>7 Tage</translation>
    </message>
    <message>
        <source>30 Days</source>
        <translation>30 Tage</translation>
    </message>
    <message>
        <source>90 Days</source>
        <translation>90 Tage</translation>
    </message>
    <message>
        <source>Windows</source>
        <extracomment>Header of the list of past usage windows (5-hour or weekly periods), not computer windows.</extracomment>
        <translation>Zeitfenster</translation>
    </message>
    <message>
        <source>From %1</source>
        <translation>Ab %1</translation>
    </message>
    <message>
        <source>Current, resets %1</source>
        <translation>Aktuell, Reset %1</translation>
    </message>
    <message>
        <source>Reset %1</source>
        <translation>Zurückgesetzt %1</translation>
    </message>
    <message>
        <source>peak %1</source>
        <translation>Spitze %1</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <source>Label text</source>
        <translation>Beschriftungstext</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Tallybird needs to restart to switch language.</source>
        <translation>Tallybird muss neu starten, um die Sprache zu wechseln.</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Jetzt neu starten</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>System (%1)</translation>
    </message>
    <message>
        <source>active</source>
        <extracomment>Badge of the launcher that claude-auto runs now.</extracomment>
        <translation>aktiv</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>uses ~/.claude</source>
        <translation>nutzt ~/.claude</translation>
    </message>
    <message>
        <source>uses %1</source>
        <translation>nutzt %1</translation>
    </message>
    <message>
        <source>Terminal launchers</source>
        <translation>Terminal-Starter</translation>
    </message>
    <message>
        <source>Sign in to a Claude account first.</source>
        <translation>Melden Sie sich zuerst bei einem Claude-Konto an.</translation>
    </message>
    <message>
        <source>claude-auto runs</source>
        <translation>claude-auto startet</translation>
    </message>
    <message>
        <source>Switch automatically at 100%</source>
        <translation>Bei 100 % automatisch wechseln</translation>
    </message>
    <message>
        <source>When the account claude-auto runs hits a limit, switch to the launcher account with the most room left, and notify you.</source>
        <translation>Wenn das Konto, mit dem claude-auto läuft, ein Limit erreicht, zum Starter-Konto mit dem meisten Spielraum wechseln und Sie benachrichtigen.</translation>
    </message>
    <message>
        <source>Commands in %1 that run Claude Code with each account&apos;s own config folder. The first run in a new folder asks you to sign in to Claude Code there; Tallybird never touches those logins. claude-auto runs the active account.</source>
        <translation>Befehle in %1, die Claude Code mit dem eigenen Konfigurationsordner jedes Kontos starten. Beim ersten Start in einem neuen Ordner bittet Claude Code dort um eine Anmeldung; Tallybird greift nie in diese Anmeldungen ein. claude-auto startet das aktive Konto.</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>Show time until reset</source>
        <translation>Zeit bis zum Reset anzeigen</translation>
    </message>
    <message>
        <source>Value labels</source>
        <translation>Wertbeschriftungen</translation>
    </message>
    <message>
        <source>Leave a field empty to hide that label; clear it to go back to automatic.</source>
        <translation>Lassen Sie ein Feld leer, um diese Beschriftung auszublenden; leeren Sie es, um zur automatischen zurückzukehren.</translation>
    </message>
    <message>
        <source>Split into Separate Items</source>
        <translation>In einzelne Elemente aufteilen</translation>
    </message>
    <message>
        <source>Item %1: %2</source>
        <translation>Element %1: %2</translation>
    </message>
    <message>
        <source>Limits shown (%1)</source>
        <translation>Angezeigte Limits (%1)</translation>
    </message>
    <message>
        <source>(in another item)</source>
        <translation>(in einem anderen Element)</translation>
    </message>
    <message>
        <source>Add Menu Bar Item</source>
        <translation>Menüleisten-Element hinzufügen</translation>
    </message>
    <message>
        <source>Combine All into One Item</source>
        <translation>Alle zu einem Element zusammenfassen</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>Notifications are turned off for Tallybird in the system settings.</source>
        <translation>Benachrichtigungen sind für Tallybird in den Systemeinstellungen ausgeschaltet.</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Nutzung</translation>
    </message>
    <message>
        <source>Each threshold notifies once per window. A big jump notifies only for the highest threshold passed.</source>
        <translation>Jeder Schwellenwert meldet sich einmal pro Zeitfenster. Bei einem großen Sprung wird nur der höchste überschrittene Schwellenwert gemeldet.</translation>
    </message>
    <message>
        <source>Notify when usage passes a threshold</source>
        <translation>Benachrichtigen, wenn die Nutzung einen Schwellenwert überschreitet</translation>
    </message>
    <message>
        <source>No thresholds</source>
        <translation>Keine Schwellenwerte</translation>
    </message>
    <message>
        <source>New threshold</source>
        <translation>Neuer Schwellenwert</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Use 75, 90, 95</source>
        <translation>75, 90, 95 verwenden</translation>
    </message>
    <message>
        <source>Notify when a sign-in needs renewing</source>
        <translation>Benachrichtigen, wenn eine Anmeldung erneuert werden muss</translation>
    </message>
    <message>
        <source>Notify when a limit resets after passing a threshold</source>
        <translation>Benachrichtigen, wenn ein Limit nach einer Schwellenwert-Meldung zurückgesetzt wird</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Send Test Notification</source>
        <translation>Testbenachrichtigung senden</translation>
    </message>
    <message>
        <source>Notification default</source>
        <translation>Standardton</translation>
    </message>
    <message>
        <source>Open or close the popover</source>
        <translation>Übersicht öffnen oder schließen</translation>
    </message>
    <message>
        <source>Refresh now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Another app is using this shortcut.</source>
        <translation>Ein anderes Programm verwendet dieses Tastenkürzel.</translation>
    </message>
    <message>
        <source>Back to the automatic label</source>
        <translation>Zurück zur automatischen Beschriftung</translation>
    </message>
    <message>
        <source>Status line options</source>
        <translation>Optionen der Statuszeile</translation>
    </message>
    <message>
        <source>Show the model name</source>
        <translation>Modellnamen anzeigen</translation>
    </message>
    <message>
        <source>Show the effort level</source>
        <translation>Aufwandsstufe anzeigen</translation>
    </message>
    <message>
        <source>Color by usage level</source>
        <translation>Nach Auslastung färben</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>Same as the menu bar</source>
        <translation>Wie in der Menüleiste</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>No data yet</source>
        <translation>Noch keine Daten</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Couldn&apos;t refresh: %1</source>
        <translation>Aktualisierung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source> Retrying in %1.</source>
        <translation> Neuer Versuch in %1.</translation>
    </message>
    <message>
        <source>Refreshing is paused for this account.</source>
        <translation>Die Aktualisierung ist für dieses Konto pausiert.</translation>
    </message>
    <message>
        <source>Showing data from %1 ago.</source>
        <translation>Daten von vor %1.</translation>
    </message>
    <message>
        <source>via %1</source>
        <translation>über %1</translation>
    </message>
    <message>
        <source>Updated %1 ago</source>
        <translation>Vor %1 aktualisiert</translation>
    </message>
    <message>
        <source> · next in %1</source>
        <translation> · nächste in %1</translation>
    </message>
    <message>
        <source>Resets in %1</source>
        <translation>Reset in %1</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 übrig</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>The value of a spending limit the user turned off.</extracomment>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Limit reached</source>
        <translation>Limit erreicht</translation>
    </message>
    <message>
        <source>Under pace · about %1 at reset</source>
        <translation>Unter Plan · etwa %1 beim Reset</translation>
    </message>
    <message>
        <source>Under pace</source>
        <translation>Unter Plan</translation>
    </message>
    <message>
        <source>On pace</source>
        <translation>Im Plan</translation>
    </message>
    <message>
        <source>Ahead of pace · runs out in %1</source>
        <translation>Über Plan · aufgebraucht in %1</translation>
    </message>
    <message>
        <source>Ahead of pace</source>
        <translation>Über Plan</translation>
    </message>
    <message>
        <source>Where an even pace would be by now</source>
        <translation>Wo ein gleichmäßiger Verbrauch jetzt stünde</translation>
    </message>
    <message>
        <source>Open %1 status page</source>
        <translation>Statusseite von %1 öffnen</translation>
    </message>
    <message>
        <source>Refresh Now (Ctrl+R)</source>
        <translation>Jetzt aktualisieren (Strg+R)</translation>
    </message>
    <message>
        <source>Keep Open in a Window</source>
        <translation>In einem Fenster geöffnet lassen</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Sign in to see your usage.</source>
        <translation>Melden Sie sich an, um Ihre Nutzung zu sehen.</translation>
    </message>
    <message>
        <source>Removed account</source>
        <translation>Entferntes Konto</translation>
    </message>
    <message>
        <source>Empty</source>
        <extracomment>Summary of a menu-bar item that shows no metric.</extracomment>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Another launcher is already called %1.</source>
        <translation>Ein anderer Starter heißt bereits %1.</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Claude Code</source>
        <translation>Claude Code</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Tallybird Settings</source>
        <translation>Tallybird-Einstellungen</translation>
    </message>
    <message>
        <source>Set Up Tallybird</source>
        <translation>Tallybird einrichten</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Step %1 of %2</source>
        <translation>Schritt %1 von %2</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Los geht’s</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Skip for Now</source>
        <translation>Vorerst überspringen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Welcome to Tallybird</source>
        <translation>Willkommen bei Tallybird</translation>
    </message>
    <message>
        <source>Your Claude and ChatGPT plan limits, always in the menu bar.</source>
        <translation>Die Limits Ihrer Claude- und ChatGPT-Tarife, immer in der Menüleiste.</translation>
    </message>
    <message>
        <source>See your 5-hour, weekly and per-model limits update on their own.</source>
        <translation>Ihre 5-Stunden-, Wochen- und Modell-Limits aktualisieren sich von selbst.</translation>
    </message>
    <message>
        <source>Sign in through your browser. Sign-ins stay in your computer&apos;s keyring.</source>
        <translation>Melden Sie sich über Ihren Browser an. Anmeldungen bleiben im Schlüsselbund Ihres Computers.</translation>
    </message>
    <message>
        <source>Claude Code&apos;s and Codex&apos;s own logins are never read or changed.</source>
        <translation>Die eigenen Anmeldungen von Claude Code und Codex werden nie gelesen oder verändert.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Sign in to the plans you want to track. Your browser opens, you approve, and you come back here. You can add more accounts later in Settings.</source>
        <translation>Melden Sie sich bei den Tarifen an, die Sie verfolgen möchten. Ihr Browser öffnet sich, Sie stimmen zu und kehren hierher zurück. Weitere Konten können Sie später in den Einstellungen hinzufügen.</translation>
    </message>
    <message>
        <source>Finish signing in in your browser. If it didn&apos;t open, cancel and try again.</source>
        <translation>Schließen Sie die Anmeldung im Browser ab. Falls er sich nicht geöffnet hat, brechen Sie ab und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Your Claude plan</source>
        <translation>Ihr Claude-Tarif</translation>
    </message>
    <message>
        <source>Your ChatGPT plan (Codex limits)</source>
        <translation>Ihr ChatGPT-Tarif (Codex-Limits)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Sign In…</source>
        <translation>Anmelden…</translation>
    </message>
    <message>
        <source>Add Another…</source>
        <translation>Weiteres hinzufügen…</translation>
    </message>
    <message>
        <source>Choose what shows</source>
        <translation>Anzeige wählen</translation>
    </message>
    <message>
        <source>Tick any limits you want in the menu bar. Everything is always in the popover when you click it.</source>
        <translation>Haken Sie die Limits an, die in der Menüleiste stehen sollen. In der Übersicht, die sich per Klick öffnet, ist immer alles zu sehen.</translation>
    </message>
    <message>
        <source>Styles, colors and separate items: Settings → Menu Bar.</source>
        <translation>Stile, Farben und einzelne Elemente: Einstellungen → Menüleiste.</translation>
    </message>
    <message>
        <source>You&apos;re all set</source>
        <translation>Alles bereit</translation>
    </message>
    <message>
        <source>Almost done</source>
        <translation>Fast geschafft</translation>
    </message>
    <message>
        <source>Open Tallybird when you log in</source>
        <translation>Tallybird bei der Anmeldung öffnen</translation>
    </message>
    <message>
        <source>**Click** the menu bar item for every limit, its reset time and your pace.</source>
        <translation>**Klicken** Sie auf das Menüleisten-Element, um jedes Limit, seine Reset-Zeit und Ihr Tempo zu sehen.</translation>
    </message>
    <message>
        <source>**Right-click** it for the menu: refresh, layout, accounts and Settings.</source>
        <translation>**Rechtsklicken** Sie darauf für das Menü: Aktualisieren, Layout, Konten und Einstellungen.</translation>
    </message>
    <message>
        <source>You&apos;ll get a notification when a limit passes %1. Change that in Settings → Notifications.</source>
        <translation>Sie werden benachrichtigt, wenn ein Limit %1 überschreitet. Ändern können Sie das unter Einstellungen → Benachrichtigungen.</translation>
    </message>
    <message>
        <source>Sign in any time from the right-click menu.</source>
        <translation>Sie können sich jederzeit über das Rechtsklick-Menü anmelden.</translation>
    </message>
    <message>
        <source>selected</source>
        <translation>ausgewählt</translation>
    </message>
    <message>
        <source>Global shortcuts need an X11 session.</source>
        <translation>Globale Tastenkürzel brauchen eine X11-Sitzung.</translation>
    </message>
    <message>
        <source>Already used by the other Tallybird shortcut.</source>
        <translation>Schon vom anderen Tallybird-Tastenkürzel belegt.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Previous accounts</source>
        <translation>Vorherige Konten</translation>
    </message>
    <message>
        <source>More accounts</source>
        <translation>Weitere Konten</translation>
    </message>
    <message>
        <source>Click a field and press the keys. Use %1, %2 or %3 (or a function key). Esc cancels, Delete clears.</source>
        <extracomment>%1, %2, %3: the Super, Ctrl and Alt keys, named as the menus name them.</extracomment>
        <translation>Klicken Sie in ein Feld und drücken Sie die Tasten. Verwenden Sie %1, %2 oder %3 (oder eine Funktionstaste). Esc bricht ab, Entf löscht.</translation>
    </message>
    <message>
        <source>Tallybird history %1</source>
        <extracomment>The file name offered for a history export; %1 is the date (2026-12-17). No extension.</extracomment>
        <translation>Tallybird-Verlauf %1</translation>
    </message>
    <message>
        <source>Waiting for the keyring to save the sign-in. KDE Wallet may be asking in a window of its own for its password or to create a wallet. The sign-in goes on as soon as you answer there.</source>
        <translation>Warte darauf, dass der Schlüsselbund die Anmeldung speichert. Der KDE-Passwortspeicher fragt vielleicht in einem eigenen Fenster nach seinem Passwort oder danach, einen Passwortspeicher anzulegen. Die Anmeldung geht weiter, sobald Sie dort antworten.</translation>
    </message>
    <message>
        <source>Waiting for the keyring to save the sign-in. It may be asking in a window of its own to be unlocked or to create a keyring. The sign-in goes on as soon as you answer there.</source>
        <translation>Warte darauf, dass der Schlüsselbund die Anmeldung speichert. Vielleicht bittet er in einem eigenen Fenster darum, entsperrt zu werden oder einen Schlüsselbund anzulegen. Die Anmeldung geht weiter, sobald Sie dort antworten.</translation>
    </message>
</context>
<context>
    <name>Auth</name>
    <message>
        <source>The keyring did not answer in time.</source>
        <translation>Der Schlüsselbund hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>Couldn&apos;t listen on local port %1: %2</source>
        <translation>Der lokale Port %1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source> You can close this tab.</source>
        <translation> Sie können diesen Tab schließen.</translation>
    </message>
    <message>
        <source>Already handled</source>
        <translation>Bereits erledigt</translation>
    </message>
    <message>
        <source>This sign-in link was already used. You can close this tab.</source>
        <translation>Dieser Anmeldelink wurde bereits verwendet. Sie können diesen Tab schließen.</translation>
    </message>
    <message>
        <source>Sign-in failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Sign-in failed: the browser response did not match this request.</source>
        <translation>Anmeldung fehlgeschlagen: Die Antwort des Browsers passt nicht zu dieser Anfrage.</translation>
    </message>
    <message>
        <source>Signed in</source>
        <translation>Angemeldet</translation>
    </message>
    <message>
        <source>You&apos;re signed in to Tallybird. You can close this tab and return to the menu bar.</source>
        <translation>Sie sind bei Tallybird angemeldet. Sie können diesen Tab schließen und zur Menüleiste zurückkehren.</translation>
    </message>
    <message>
        <source>Sign-in failed: %1 (%2)</source>
        <translation>Anmeldung fehlgeschlagen: %1 (%2)</translation>
    </message>
    <message>
        <source>Sign-in failed (%1)</source>
        <translation>Anmeldung fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>Sign-in needs local port %1, which is in use. If a `codex login` is waiting in a terminal, finish or cancel it and try again.</source>
        <translation>Die Anmeldung braucht den lokalen Port %1, der belegt ist. Falls in einem Terminal ein `codex login` wartet, schließen Sie es ab oder brechen Sie es ab und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Token request failed. %1</source>
        <translation>Token-Anfrage fehlgeschlagen. %1</translation>
    </message>
    <message>
        <source>Unexpected token response: %1</source>
        <translation>Unerwartete Token-Antwort: %1</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Ihre Anmeldung ist abgelaufen. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Sign-in failed: no authorization code was returned.</source>
        <translation>Anmeldung fehlgeschlagen: Es wurde kein Autorisierungscode zurückgegeben.</translation>
    </message>
    <message>
        <source>Sign-in timed out. Please try again.</source>
        <translation>Zeitüberschreitung bei der Anmeldung. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Sign-in was cancelled.</source>
        <translation>Die Anmeldung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The provider did not return a refresh token.</source>
        <translation>Der Anbieter hat kein Refresh-Token zurückgegeben.</translation>
    </message>
    <message>
        <source>These credentials belong to another app and are read-only here.</source>
        <translation>Diese Zugangsdaten gehören zu einem anderen Programm und sind hier schreibgeschützt.</translation>
    </message>
    <message>
        <source>The sign-in page isn&apos;t a secure https address.</source>
        <translation>Die Anmeldeseite ist keine sichere https-Adresse.</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Keyring: %1 (%2)</source>
        <translation>Schlüsselbund: %1 (%2)</translation>
    </message>
    <message>
        <source>Stored credentials could not be read.</source>
        <translation>Die gespeicherten Zugangsdaten konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Tallybird&apos;s network module could not be loaded.</source>
        <translation>Das Netzwerkmodul von Tallybird konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>KDE Wallet was not opened.</source>
        <translation>Der KDE-Passwortspeicher wurde nicht geöffnet.</translation>
    </message>
</context>
<context>
    <name>ClaudeCodeIntegration</name>
    <message>
        <source>The claude command wasn&apos;t found.</source>
        <translation>Der Befehl claude wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Couldn&apos;t create a temporary folder.</source>
        <translation>Es konnte kein temporärer Ordner angelegt werden.</translation>
    </message>
    <message>
        <source>Couldn&apos;t run claude.</source>
        <translation>claude konnte nicht ausgeführt werden.</translation>
    </message>
    <message>
        <source>claude exited with status %1.</source>
        <translation>claude wurde mit Status %1 beendet.</translation>
    </message>
    <message numerus="yes">
        <source>claude didn&apos;t finish within %n seconds.</source>
        <translation>
            <numerusform>claude ist nicht innerhalb von %n Sekunde fertig geworden.</numerusform>
            <numerusform>claude ist nicht innerhalb von %n Sekunden fertig geworden.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 isn&apos;t a JSON object, so it was left unchanged. Fix or remove it, then try again.</source>
        <translation>%1 ist kein JSON-Objekt und wurde deshalb nicht verändert. Korrigieren oder entfernen Sie die Datei und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>“%1” isn&apos;t a usable folder path.</source>
        <translation>„%1“ ist kein verwendbarer Ordnerpfad.</translation>
    </message>
    <message>
        <source>%1 already exists and wasn&apos;t made by Tallybird, so it was left alone.</source>
        <translation>%1 existiert bereits und stammt nicht von Tallybird, deshalb wurde die Datei nicht angetastet.</translation>
    </message>
    <message>
        <source>“%1” can&apos;t be used as a command name. Use letters, digits, - or _.</source>
        <translation>„%1“ kann nicht als Befehlsname verwendet werden. Verwenden Sie Buchstaben, Ziffern, - oder _.</translation>
    </message>
    <message>
        <source>a custom status line</source>
        <translation>eine eigene Statuszeile</translation>
    </message>
</context>
<context>
    <name>HTTP</name>
    <message>
        <source>Network error: %1</source>
        <translation>Netzwerkfehler: %1</translation>
    </message>
    <message>
        <source>Unexpected response: %1</source>
        <translation>Unerwartete Antwort: %1</translation>
    </message>
    <message>
        <source>Blocked by a Cloudflare check</source>
        <translation>Von einer Cloudflare-Prüfung blockiert</translation>
    </message>
    <message>
        <source>The request timed out.</source>
        <translation>Zeitüberschreitung bei der Anfrage.</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>A server with the specified hostname could not be found.</source>
        <translation>Es wurde kein Server mit dem angegebenen Hostnamen gefunden.</translation>
    </message>
    <message>
        <source>Could not connect to the server.</source>
        <translation>Es konnte keine Verbindung zum Server hergestellt werden.</translation>
    </message>
    <message>
        <source>The network connection was lost.</source>
        <translation>Die Netzwerkverbindung wurde unterbrochen.</translation>
    </message>
    <message>
        <source>The Internet connection appears to be offline.</source>
        <translation>Offenbar besteht keine Internetverbindung.</translation>
    </message>
    <message>
        <source>A secure connection to the server could not be made.</source>
        <translation>Es konnte keine sichere Verbindung zum Server hergestellt werden.</translation>
    </message>
    <message>
        <source>Tallybird&apos;s network module could not be loaded.</source>
        <translation>Das Netzwerkmodul von Tallybird konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Redirected to %1, which Tallybird doesn&apos;t follow.</source>
        <translation>Weitergeleitet zu %1; Tallybird folgt dieser Weiterleitung nicht.</translation>
    </message>
</context>
<context>
    <name>MenuBarUI</name>
    <message>
        <source>%1: %2 left</source>
        <translation>%1: %2 übrig</translation>
    </message>
    <message>
        <source>%1: %2 used</source>
        <translation>%1: %2 genutzt</translation>
    </message>
    <message>
        <source>, resets in %1</source>
        <translation>, Reset in %1</translation>
    </message>
    <message>
        <source>Off</source>
        <extracomment>The value of a spending limit the user turned off; shown in the tray icon.</extracomment>
        <translation>Aus</translation>
    </message>
    <message>
        <source>%1: turned off</source>
        <translation>%1: ausgeschaltet</translation>
    </message>
    <message>
        <source>%1: no data yet</source>
        <translation>%1: noch keine Daten</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>Bar and Percentage</source>
        <translation>Balken und Prozent</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Batterie</translation>
    </message>
    <message>
        <source>Logo and Bars</source>
        <translation>Logo und Balken</translation>
    </message>
    <message>
        <source>Compact Numbers</source>
        <translation>Kompakte Zahlen</translation>
    </message>
    <message>
        <source>Concentric Rings</source>
        <translation>Konzentrische Ringe</translation>
    </message>
    <message>
        <source>Dots</source>
        <translation>Punkte</translation>
    </message>
</context>
<context>
    <name>Persistence</name>
    <message>
        <source>Couldn&apos;t read “%1”</source>
        <translation>„%1“ konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t write “%1”</source>
        <translation>„%1“ konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t create the folder “%1”</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t remove “%1”</source>
        <translation>„%1“ konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>Couldn&apos;t move “%1”</source>
        <translation>„%1“ konnte nicht verschoben werden</translation>
    </message>
    <message>
        <source>It is larger than %1 bytes</source>
        <translation>Es ist größer als %1 Bytes</translation>
    </message>
</context>
<context>
    <name>Platform</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Show Usage</source>
        <translation>Nutzung anzeigen</translation>
    </message>
    <message>
        <source>It is a FIFO, not a regular file</source>
        <translation>Es ist ein FIFO, keine reguläre Datei</translation>
    </message>
    <message>
        <source>It is a device, not a regular file</source>
        <translation>Es ist ein Gerät, keine reguläre Datei</translation>
    </message>
    <message>
        <source>It is a folder, not a regular file</source>
        <translation>Es ist ein Ordner, keine reguläre Datei</translation>
    </message>
    <message>
        <source>It is a socket, not a regular file</source>
        <translation>Es ist ein Socket, keine reguläre Datei</translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation>Es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>It is a symlink to nothing</source>
        <translation>Es ist ein symbolischer Link, der ins Leere zeigt</translation>
    </message>
    <message>
        <source>It is larger than %1 bytes</source>
        <translation>Es ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>It is a symlink, not a regular file</source>
        <translation>Es ist ein symbolischer Link, keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>ProviderClaude</name>
    <message>
        <source>Claude usage response was not a JSON object.</source>
        <translation>Die Nutzungsantwort von Claude war kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>Claude OAuth usage API</source>
        <translation>Claude-Nutzungs-API (OAuth)</translation>
    </message>
</context>
<context>
    <name>ProviderCodex</name>
    <message>
        <source>Codex usage response was not a JSON object.</source>
        <translation>Die Nutzungsantwort von Codex war kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>ChatGPT usage API</source>
        <translation>ChatGPT-Nutzungs-API</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>Key %1</source>
        <translation>Taste %1</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Type shortcut…</source>
        <translation>Tastenkürzel drücken…</translation>
    </message>
    <message>
        <source>Record Shortcut</source>
        <translation>Tastenkürzel aufnehmen</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>The update feed&apos;s signature is unreadable</source>
        <translation>Die Signatur des Update-Feeds ist nicht lesbar</translation>
    </message>
    <message>
        <source>The update feed&apos;s signature is not valid</source>
        <translation>Die Signatur des Update-Feeds ist ungültig</translation>
    </message>
    <message>
        <source>The update feed&apos;s version is not a release version</source>
        <translation>Die Version im Update-Feed ist keine Release-Version</translation>
    </message>
    <message>
        <source>The update feed&apos;s release page is not an https address</source>
        <translation>Die Release-Seite im Update-Feed ist keine https-Adresse</translation>
    </message>
</context>
<context>
    <name>UsageCore</name>
    <message>
        <source>System Setting</source>
        <translation>Systemeinstellung</translation>
    </message>
    <message>
        <source>12-Hour</source>
        <translation>12 Stunden</translation>
    </message>
    <message>
        <source>24-Hour</source>
        <translation>24 Stunden</translation>
    </message>
    <message>
        <source>Claude 5-hour</source>
        <translation>Claude 5 Stunden</translation>
    </message>
    <message>
        <source>Claude weekly · All models</source>
        <translation>Claude wöchentlich · Alle Modelle</translation>
    </message>
    <message>
        <source>Claude extra usage</source>
        <translation>Claude Zusatznutzung</translation>
    </message>
    <message>
        <source>Codex 5-hour</source>
        <translation>Codex 5 Stunden</translation>
    </message>
    <message>
        <source>Codex weekly</source>
        <translation>Codex wöchentlich</translation>
    </message>
    <message>
        <source>Codex credits</source>
        <translation>Codex-Guthaben</translation>
    </message>
    <message>
        <source>API credits</source>
        <translation>API-Guthaben</translation>
    </message>
    <message>
        <source>API spend</source>
        <translation>API-Ausgaben</translation>
    </message>
    <message>
        <source>Claude weekly · %1</source>
        <translation>Claude wöchentlich · %1</translation>
    </message>
    <message>
        <source>Claude · %1</source>
        <translation>Claude · %1</translation>
    </message>
    <message>
        <source>Codex · %1</source>
        <translation>Codex · %1</translation>
    </message>
    <message>
        <source>now</source>
        <extracomment>A time until a reset that has come: keep it short.</extracomment>
        <translation>jetzt</translation>
    </message>
    <message>
        <source>&lt;1m</source>
        <extracomment>Less than one minute; a compact duration shown in narrow places.</extracomment>
        <translation>&lt;1 min</translation>
    </message>
    <message>
        <source>%1m</source>
        <extracomment>%1 whole minutes; a compact duration shown in narrow places.</extracomment>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1h</source>
        <extracomment>%1 hours (and %2 minutes); a compact duration shown in narrow places.</extracomment>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1h %2m</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1d</source>
        <extracomment>%1 days (and %2 hours); a compact duration shown in narrow places.</extracomment>
        <translation>%1 T.</translation>
    </message>
    <message>
        <source>%1d %2h</source>
        <translation>%1 T. %2 h</translation>
    </message>
    <message>
        <source>%1 credits</source>
        <translation>%1 Credits</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>a boolean</source>
        <translation>ein Wahrheitswert</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>eine Zahl</translation>
    </message>
    <message>
        <source>an integer</source>
        <translation>eine ganze Zahl</translation>
    </message>
    <message>
        <source>a string</source>
        <translation>ein Text</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>ein Array</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>ein Objekt</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>nichts</translation>
    </message>
    <message>
        <source>Expected %1 but found %2.</source>
        <translation>Erwartet wurde %1, gefunden wurde %2.</translation>
    </message>
    <message>
        <source>“%1”: %2</source>
        <translation>„%1“: %2</translation>
    </message>
    <message>
        <source>The key “%1” is missing.</source>
        <translation>Der Schlüssel „%1“ fehlt.</translation>
    </message>
    <message>
        <source>The data isn&apos;t valid JSON (%1 at offset %2).</source>
        <translation>Die Daten sind kein gültiges JSON (%1 an Position %2).</translation>
    </message>
    <message>
        <source>The data isn&apos;t a JSON object or array.</source>
        <translation>Die Daten sind weder ein JSON-Objekt noch ein JSON-Array.</translation>
    </message>
    <message>
        <source>Expected an integer but found %1.</source>
        <translation>Erwartet wurde eine ganze Zahl, gefunden wurde %1.</translation>
    </message>
    <message>
        <source>Expected an ISO 8601 date but found “%1”.</source>
        <translation>Erwartet wurde ein Datum nach ISO 8601, gefunden wurde „%1“.</translation>
    </message>
</context>
<context>
    <name>UsageEngine</name>
    <message>
        <source>No %1 usage source is turned on.</source>
        <translation>Für %1 ist keine Nutzungsquelle eingeschaltet.</translation>
    </message>
    <message>
        <source>The provider rejected this sign-in. Please sign in again.</source>
        <translation>Der Anbieter hat diese Anmeldung abgelehnt. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Cards</source>
        <translation>Karten</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
</TS>
