#pragma once

// The string ids of Twinora Options (English; the text of another language is at id + the
// program's offset, a multiple of 1000). resources/options/IDS.md lists them all.
namespace Twinora::Options::TextIds {

inline constexpr int kCaption = 5059;
inline constexpr int kOk = 5106;
inline constexpr int kCancel = 5107;

// The framework's own texts that the sheet and its dialogs rely on, and the messages of this
// program's own checks. They lie in the block 5200-5299, which no offset of another id reaches.
inline constexpr int kApply = 5200;
inline constexpr int kYes = 5201;
inline constexpr int kNo = 5202;
inline constexpr int kEnterInteger = 5203;      // "Please enter an integer."
inline constexpr int kEnterIntegerRange = 5204; // "Please enter an integer between %1 and %2."
inline constexpr int kPrefixComma = 5205;
inline constexpr int kDescriptionSeparator = 5206;
inline constexpr int kExpiryTooLong = 5207;
inline constexpr int kColourCaption = 5208;

// The filter editor's defaults: the descriptions of file, ftp and mailto, and all three joined
// by ";;" in that order (Tracelist's default list).
inline constexpr int kFileDescription = 5100;
inline constexpr int kFtpDescription = 5101;
inline constexpr int kMailtoDescription = 5102;
inline constexpr int kDefaultDescriptions = 5103;

} // namespace Twinora::Options::TextIds
