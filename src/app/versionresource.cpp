#include "helpers/systypes.h"
#include "orvikversion.h"

// The program's version, kept in its own file where DateiVersionInfo finds it.
extern const FixedFileVersion orvikFileVersion;
[[gnu::used]] const FixedFileVersion orvikFileVersion = {
    FixedFileVersion::kSignature,
    FixedFileVersion::kStructVersion,
    (std::uint32_t(ORVIK_VERSION_MAJOR) << 16) | std::uint32_t(ORVIK_VERSION_MINOR),
    (std::uint32_t(ORVIK_VERSION_RELEASE) << 16) | std::uint32_t(ORVIK_VERSION_BUILD),
    (std::uint32_t(ORVIK_VERSION_MAJOR) << 16) | std::uint32_t(ORVIK_VERSION_MINOR),
    (std::uint32_t(ORVIK_VERSION_RELEASE) << 16) | std::uint32_t(ORVIK_VERSION_BUILD),
};
