#include "platform/dos_errors.h"

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int hostError) {
  struct Mapping {
    int hostError;
    int dosError;
  };
  static constexpr Mapping kMappings[] = {
      {ENOENT, kDosFileNotFound},    {ENOTDIR, kDosPathNotFound},
      {ENAMETOOLONG, kDosPathNotFound}, {ELOOP, kDosPathNotFound},
      {EACCES, kDosAccessDenied},    {EPERM, kDosAccessDenied},
      {EISDIR, kDosAccessDenied},    {EROFS, kDosAccessDenied},
      {EMFILE, kDosTooManyOpenFiles}, {ENFILE, kDosTooManyOpenFiles},
      {EBADF, kDosInvalidHandle},    {ENOMEM, kDosNotEnoughMemory},
      {EIO, kDosReadFault},          {ENXIO, kDosDriveNotReady},
      {ENODEV, kDosDriveNotReady},   {ENOMEDIUM, kDosDriveNotReady},
      {ESPIPE, kDosSeekError},       {EOVERFLOW, kDosSeekError},
  };
  for (const Mapping& mapping : kMappings) {
    if (mapping.hostError == hostError) return mapping.dosError;
  }
  return kDosGeneralFailure;
}

}  // namespace platform
