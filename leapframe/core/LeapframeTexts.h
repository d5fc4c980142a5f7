#pragma once

namespace Twinora::Leapframe {

// Leapframe's texts (English ids; the language's offset is added, resources/leapframe/).
inline constexpr int kIdsCannotStart = 100;
inline constexpr int kIdsAbout = 101;
inline constexpr int kIdsDisabled = 102;
inline constexpr int kIdsLeaveOtherOpen = 103;
inline constexpr int kIdsNewWindow = 104;
inline constexpr int kIdsOk = 105;
inline constexpr int kIdsYes = 106;
inline constexpr int kIdsNo = 107;
inline constexpr int kIdsDontShowAgain = 108;

// The caption of every box and dialog, and the prefix of the two windows' captions.
inline constexpr const char* kProductName = "Quenrow Leapframe";
inline constexpr const char* kCaptionPrefix = "Leapframe - ";
inline constexpr const char* kCaption = "Leapframe - %s";

} // namespace Twinora::Leapframe
