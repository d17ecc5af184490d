#pragma once

#include <cstdint>

// A file version as four 16-bit numbers; all 0 when the file has none.
struct TDateiVersionInfo
{
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    friend bool operator==(const TDateiVersionInfo&, const TDateiVersionInfo&) = default;
};

// The fixed part of a version resource, laid out as Windows lays it out, so that
// the program can find it in its own file. Only the executable defines one.
struct FixedFileVersion
{
    static constexpr std::uint32_t kSignature = 0xFEEF04BDu;
    static constexpr std::uint32_t kStructVersion = 0x00010000u;

    std::uint32_t signature;
    std::uint32_t structVersion;
    std::uint32_t fileVersionMS;
    std::uint32_t fileVersionLS;
    std::uint32_t productVersionMS;
    std::uint32_t productVersionLS;
};
