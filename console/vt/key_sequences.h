// Which PC key a terminal's key sequence stands for, per terminal family.
#pragma once

#include <optional>

#include "console/key_table.h"

namespace console {

// The terminal family that sends the keys; it decides the meaning of CSI 25~..34~.
enum class KeyDialect { kXterm, kLinux, kRxvt, kScreen };

// How a sequence carries the key's code.
enum class SequenceForm {
  kCsiFinal,      // CSI [1;m] X: the final byte names the key
  kSs3Final,      // SS3 [m] X
  kCsiNumber,     // CSI n[;m] ~, and rxvt's CSI n $, CSI n ^, CSI n @
  kLinuxBracket,  // CSI [ X: the Linux console's F1-F5
  kCsiU,          // CSI code[;m] u: kitty's keys that have no older sequence
};

// A table hit: the key and the modifiers that the sequence itself implies (rxvt's Ctrl+arrows).
struct SequenceKey {
  PcKey key;
  int modifiers;
};

// code: the final byte for the final forms, the number for the others.
std::optional<SequenceKey> LookUpSequence(SequenceForm form, int code, KeyDialect dialect);

// Keys that give a character although they arrive as a sequence: Enter and the keypad in application
// keypad mode (SS3 M, SS3 p..y), kitty's CSI 13 u. The byte the PC gives them with these modifiers.
std::optional<char> LookUpCharacterSequence(SequenceForm form, int code, int modifiers);

}  // namespace console
