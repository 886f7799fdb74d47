// The message catalogue as one read-only table, looked up by exact key.
#include "console/message_catalogue.h"

#include <algorithm>
#include <array>

#include "console/run_error.h"

namespace console {

namespace {

// Code page 437 bytes: \x84 a-umlaut, \x94 o-umlaut, \x81 u-umlaut, \x9A U-umlaut, \xE1 sharp s.
// Each escape closes its literal so that a following letter is not read as another hex digit.
// clang-format off
constexpr std::array<CatalogueEntry, 74> kCatalogue = {{
    // Numbered errors of the operations (0x1000 + number).
    {0x1002, "Syntaxfehler"},
    {0x1003, "RETURN ohne GOSUB"},
    {0x1004, "Au\xE1" "erhalb von DATA"},
    {0x1005, "Unzul\x84" "ssiger Funktionsaufruf"},
    {0x1006, "\x9A" "berlauf"},
    {0x1007, "Speicherkapazit\x84" "t reicht nicht aus"},
    {0x1009, "Index au\xE1" "erhalb des Bereichs"},
    {0x100A, "Doppelte Definition"},
    {0x100B, "Division durch Null"},
    {0x100D, "Unvertr\x84" "gliche Datentypen"},
    {0x100E, "Platz f\x81" "r Zeichenkette nicht ausreichend"},
    {0x1010, "Zeichenkettenformel zu umfangreich"},
    {0x1013, "RESUME fehlt"},
    {0x1014, "RESUME ohne Fehler"},
    {0x1018, "Laufzeitfehler am Ger\x84" "t"},
    {0x1019, "Ger\x84" "tefehler"},
    {0x101B, "Papier zu Ende"},
    {0x1027, "CASE ELSE erwartet"},
    {0x1028, "Variable erforderlich"},
    {0x1032, "FIELD \x9A" "berlauf"},
    {0x1033, "Interner Fehler"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037, "Datei bereits ge\x94" "ffnet"},
    {0x1038, "FIELD-Anweisung aktiv"},
    {0x1039, "Ger\x84" "te-E/A-Fehler"},
    {0x103A, "Datei existiert bereits"},
    {0x103B, "Falsche Satzl\x84" "nge"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x103F, "Falsche Datensatznummer"},
    {0x1040, "Unzul\x84" "ssiger Dateiname"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Ger\x84" "t nicht verf\x81" "gbar"},
    {0x1045, "\x9A" "berlauf des Kommunikationspuffers"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datentr\x84" "gerfehler"},
    {0x1049, "Erweiterte Eigenschaft nicht verf\x81" "gbar"},
    {0x104A, "Umbenennen zwischen Disketten/Festplatte"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    // Pieces of the console's own output; the blanks around them are part of the text.
    {0x8000, "Korrigieren Sie die Eingabe"},
    {0x8001, "Bytes frei\r"},
    {0x8006, "Zufallszahl setzen (-32768 to 32767)"},
    {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
    {0x8008, " in "},
    {0x8009, " von "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    // Fatal conditions (0x90, 0x94: the text runs on into the location) and start-up failures (0x98).
    {0x9000, "Zeichenkettenbereich besch\x84" "digt"},
    {0x9005, "Fehler in EXE-Datei"},
    {0x9006, "STOP"},
    {0x9007, "Au\xE1" "erhalb des Stapelbereichs"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "DOS 2.10 oder h\x94" "here Version erforderlich"},
    {0x9801, "Fehler w\x84" "hrend der Laufzeitinitialisierung"},
    {0x9802, "Speicherkapazit\x84" "t reicht nicht aus"},
    {0x9803, "DOS-Speicherbereich Fehler"},
    {0x9804, "Far Heap besch\x84" "digt"},
    // Low-level failures: the code, CR LF, a dash line, CR LF; 0x9AFF is the prefix of them all.
    {0x9A00, "R6000\r\n- Stapel\x81" "berlauf\r\n"},
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9A08, "R6008\r\n- Nicht gen\x81" "gend Speicher f\x81" "r Argumente\r\n"},
    {0x9A09, "R6009\r\n- Nicht gen\x81" "gend Speicher f\x81" "r Umgebung\r\n"},
    {0x9A0C, "R6012\r\n- Unzul\x84" "ssige Verwendung des Near Pointers\r\n"},
    {0x9A0D, "R6013\r\n- Unzul\x84" "ssige Verwendung des Far Pointers\r\n"},
    {0x9A0E, "R6014\r\n- STRG-UNTBR eingetreten\r\n"},
    {0x9A0F, "R6015\r\n- Unerwarteter Interrupt\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
}};
// clang-format on

// Lookup is a binary search, so the order is part of the table's contract.
constexpr bool KeysAscend() {
  for (std::size_t i = 1; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i - 1].key >= kCatalogue[i].key) return false;
  }
  return true;
}
static_assert(KeysAscend(), "catalogue keys must be unique and ascending");

}  // namespace

std::span<const CatalogueEntry> CatalogueEntries() { return kCatalogue; }

std::optional<std::string_view> CatalogueText(uint16_t key) {
  const auto entry = std::ranges::lower_bound(kCatalogue, key, {}, &CatalogueEntry::key);
  if (entry == kCatalogue.end() || entry->key != key) return std::nullopt;
  return entry->text;
}

std::string_view MessageText(uint16_t key) {
  const uint16_t full_key = key < 0x100 ? static_cast<uint16_t>(kNumberedGroup + key) : key;
  return CatalogueText(full_key).value_or(*CatalogueText(kCannotReportKey));
}

}  // namespace console
