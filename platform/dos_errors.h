#pragma once
// The DOS error numbers that the viewer's exit status and error report use,
// and the translation of host errors into them.

namespace platform {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosNotEnoughMemory = 8;
// A disk (critical) error is reported as 150 plus the critical-error code.
inline constexpr int kDosCriticalErrorBase = 150;
inline constexpr int kDosDriveNotReady = kDosCriticalErrorBase + 2;
inline constexpr int kDosSeekError = kDosCriticalErrorBase + 6;
inline constexpr int kDosReadFault = kDosCriticalErrorBase + 11;
inline constexpr int kDosGeneralFailure = kDosCriticalErrorBase + 12;

// The DOS error number for an errno value of the host.
int DosErrorFromErrno(int hostError);

}  // namespace platform
