/*
 * Turns control-word names into Word values, and gives each word the range its number is clamped
 * to and whether a style may replay it. kNames is built from the same ORVIK_RTF_WORDS list as the
 * enum, so kNames[w] spells Word w. On the first lookup those names go into an open-addressing
 * hash table. A name is then found by hashing it and probing forward.
 */
#include "richtext/rtf/rtfkeywords.h"

#include <array>
#include <cstdint>

namespace richtext::rtf {

namespace {

// Every control word of a document is looked up: an open-addressing table,
// a quarter full, keeps that to one or two probes.
constexpr size_t kSlots = 1024;

constexpr std::array<std::string_view, size_t(W_count)> kNames = {std::string_view(),
#define ORVIK_RTF_WORD_NAME(name) std::string_view(#name),
                                                                  ORVIK_RTF_WORDS(ORVIK_RTF_WORD_NAME)
#undef ORVIK_RTF_WORD_NAME
};

size_t slotOf(std::string_view name)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // kSlots is a power of two, so the mask keeps the hash's low ten bits: a slot from 0 to 1023.
    return hash & (kSlots - 1);
}

struct WordTable
{
    WordTable()
    {
        for (int w = 1; w < W_count; ++w) {
            size_t slot = slotOf(kNames[size_t(w)]);
            // Zero-initialised slots hold W_unknown, so a taken slot passes the name on to the
            // next one, wrapping from 1023 back to 0.
            while (slots[slot] != W_unknown)
                slot = (slot + 1) & (kSlots - 1);
            slots[slot] = Word(w);
        }
    }
    std::array<Word, kSlots> slots{};
};

} // namespace

Word lookupWord(std::string_view name)
{
    static const WordTable table;
    // Probing stops at the name or at the first empty slot. The table always keeps empty slots, so
    // a name it lacks ends on one and yields W_unknown.
    for (size_t slot = slotOf(name);; slot = (slot + 1) & (kSlots - 1)) {
        const Word word = table.slots[slot];
        if (word == W_unknown || kNames[size_t(word)] == name)
            return word;
    }
}

ParamRange paramRange(Word word)
{
    switch (word) {
    case W_li:
    case W_ri:
    case W_fi:
    case W_sb:
    case W_sa:
    case W_sl:
    case W_trleft:
    case W_trgaph:
    case W_brdrw:
    case W_paperw:
    case W_paperh:
    case W_pgwsxn:
    case W_pghsxn:
    case W_margl:
    case W_margr:
    case W_margt:
    case W_margb:
    case W_marglsxn:
    case W_margrsxn:
    case W_margtsxn:
    case W_margbsxn:
    case W_picw:
    case W_pich:
    case W_picwgoal:
    case W_pichgoal:
        return {-kMaxTwips, kMaxTwips};
    case W_cellx:
        return {-kMaxTableTwips, kMaxTableTwips};
    case W_fs:
        return {0, kMaxHalfPoints};
    case W_picscalex:
    case W_picscaley:
        return {0, 10000}; // percent
    case W_u:
        return {-32768, 65535}; // a UTF-16 unit, signed or not
    case W_uc:
        return {0, 16};
    case W_ilvl:
        return {0, 8};
    case W_pnlvl:
        return {1, 9};
    case W_red:
    case W_green:
    case W_blue:
        return {0, 255};
    default:
        // Unlisted words may take any int except INT_MIN.
        return {-2147483647, 2147483647};
    }
}

bool replayableInStyle(Word word)
{
    switch (word) {
    case W_bin:
    case W_u:
    case W_par:
    case W_sect:
    case W_page:
    case W_line:
    case W_tab:
    case W_cell:
    case W_row:
    case W_nestcell:
    case W_nestrow:
    case W_plain:
    case W_pard:
    case W_trowd:
    case W_cellx:
    case W_s:
    case W_cs:
    case W_ds:
    case W_ts:
    case W_field:
    case W_pict:
    case W_header:
    case W_footer:
    case W_fonttbl:
    case W_colortbl:
    case W_stylesheet:
    case W_listtable:
    case W_listoverridetable:
        return false;
    default:
        return true;
    }
}

} // namespace richtext::rtf
