#pragma once

#include <string_view>

// The control words the RTF reader knows. Everything else is W_unknown and
// ignored, or skipped with its group when it opens an ignorable destination.
namespace richtext::rtf {

// X(name) for every known control word, by name.
// clang-format off
#define ORVIK_RTF_WORDS(X) \
    X(aftnsep) X(aftnsepc) X(annotation) X(ansicpg) X(atnauthor) X(atnid) X(b) X(bin) X(bkmkend) X(bkmkstart) \
    X(blue) X(brdrcf) X(brdrdash) X(brdrdb) X(brdrdot) X(brdrhair) X(brdrnil) X(brdrnone) X(brdrs) X(brdrsh) \
    X(brdrth) X(brdrtriple) X(brdrw) X(bullet) X(cb) X(cbpat) X(cell) X(cellx) X(cf) X(chcbpat) X(chftn) \
    X(clbrdrb) X(clbrdrl) X(clbrdrr) X(clbrdrt) X(clcbpat) X(clmrg) X(clvertalb) X(clvertalc) X(clvertalt) \
    X(clvmgf) X(clvmrg) X(colorschememapping) X(colortbl) X(comment) X(cs) X(datafield) X(datastore) X(deff) \
    X(dibitmap) X(dn) X(do) X(docvar) X(dptxbxtext) X(ds) X(emdash) X(emfblip) X(emspace) X(endash) X(enspace) \
    X(f) X(fcharset) X(fi) X(field) X(filetbl) X(fldinst) X(fldrslt) X(fonttbl) X(footer) X(footerf) X(footerl) \
    X(footerr) X(footnote) X(fs) X(ftnalt) X(ftnsep) X(ftnsepc) X(generator) X(green) X(header) X(headerf) \
    X(headerl) X(headerr) X(highlight) X(i) X(ilvl) X(info) X(intbl) X(jpegblip) X(keep) X(keepn) X(latentstyles) \
    X(ldblquote) X(levelnfc) X(levelnfcn) X(levelnumbers) X(leveltext) X(lfolevel) X(li) X(line) X(list) X(listid) \
    X(listlevel) X(listoverride) X(listoverridetable) X(listtable) X(listtext) X(lquote) X(ls) X(mac) X(macpict) \
    X(margb) X(margbsxn) X(margl) X(marglsxn) X(margr) X(margrsxn) X(margt) X(margtsxn) X(mmathPr) X(nestcell) \
    X(nestrow) X(nonshppict) X(nosupersub) X(objdata) X(object) X(orvikprotect) X(page) X(pagebb) X(paperh) \
    X(paperw) X(par) X(pard) X(pc) X(pca) X(pgdsctbl) X(pghsxn) X(pgwsxn) X(pich) X(pichgoal) X(picscalex) \
    X(picscaley) X(pict) X(picw) X(picwgoal) X(plain) X(pmmetafile) X(pn) X(pndec) X(pngblip) X(pnlcltr) X(pnlcrm) \
    X(pnlvl) X(pnlvlblt) X(pnlvlbody) X(pntext) X(pntxta) X(pntxtb) X(pnucltr) X(pnucrm) X(private) X(qc) X(qd) \
    X(qj) X(ql) X(qmspace) X(qr) X(rdblquote) X(red) X(result) X(revtbl) X(ri) X(row) X(rquote) X(rsidtbl) X(s) \
    X(sa) X(sb) X(sbasedon) X(sect) X(shp) X(shpgrp) X(shpinst) X(shppict) X(shprslt) X(shptxt) X(sl) X(slmult) \
    X(sn) X(sp) X(strike) X(striked) X(stylesheet) X(sub) X(super) X(sv) X(tab) X(tc) X(template) X(themedata) \
    X(trgaph) X(trleft) X(trowd) X(trqc) X(trqr) X(ts) X(txe) X(u) X(uc) X(ul) X(uld) X(uldash) X(uldashd) \
    X(uldashdd) X(uldb) X(ulhwave) X(ulldash) X(ulnone) X(ulth) X(ulthd) X(ulthdash) X(ulthdashd) X(ulthdashdd) \
    X(ulthldash) X(ululdbwave) X(ulw) X(ulwave) X(up) X(userprops) X(v) X(wbitmap) X(wgrffmtfilter) X(wmetafile) \
    X(xe) X(xmlnstbl)
// clang-format on

enum Word : int
{
    W_unknown,
#define ORVIK_RTF_WORD_ENUM(name) W_##name,
    ORVIK_RTF_WORDS(ORVIK_RTF_WORD_ENUM)
#undef ORVIK_RTF_WORD_ENUM
        W_count
};

// A control word as read: the word and its number, if it has one.
struct ControlWord
{
    Word word = W_unknown;
    int param = 0;
    bool hasParam = false;
};

Word lookupWord(std::string_view name);

// The ranges of numbers the document model holds. A control word's number
// is clamped to its range as it is read, so that no arithmetic on it can
// overflow: lengths to the largest page, table edges to 64 columns as wide as
// that page, font sizes to what word processors allow.
constexpr int kMaxTwips = 31680 * 2;
constexpr int kMaxTableTwips = 64 * kMaxTwips;
constexpr int kMaxHalfPoints = 3276;

struct ParamRange
{
    int min;
    int max;
};
ParamRange paramRange(Word word);

// Words that a style must not replay: they produce text, change the table
// structure or consume input.
bool replayableInStyle(Word word);

} // namespace richtext::rtf
