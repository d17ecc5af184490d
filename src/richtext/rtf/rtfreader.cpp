#include "richtext/rtf/rtf.h"

#include "richtext/pictures.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

using namespace Qt::StringLiterals;

namespace richtext {

namespace {

constexpr int kListLevelTwips = 720;
constexpr int kMaxStyleDepth = 16;
constexpr int kNfcBullet = 23;
// QTextLists of \pn numbering are kept under these keys, below any \ls.
constexpr int kPnListKey = -1000;
constexpr int kMaxStyleWords = 400;
// Code pages in use at once; more (only in hostile input) fall back to cp1252.
constexpr int kMaxCodePages = 32;

// The control words the reader knows.
enum Word : int
{
    W_unknown,
    W_keep,
    W_orvikprotect,
    W_aftnsep,
    W_aftnsepc,
    W_annotation,
    W_ansicpg,
    W_atnauthor,
    W_atnid,
    W_b,
    W_bin,
    W_bkmkend,
    W_bkmkstart,
    W_blue,
    W_brdrcf,
    W_brdrdash,
    W_brdrdb,
    W_brdrdot,
    W_brdrhair,
    W_brdrnil,
    W_brdrnone,
    W_brdrs,
    W_brdrsh,
    W_brdrth,
    W_brdrtriple,
    W_brdrw,
    W_bullet,
    W_cb,
    W_cbpat,
    W_cell,
    W_cellx,
    W_cf,
    W_chcbpat,
    W_clbrdrb,
    W_clbrdrl,
    W_clbrdrr,
    W_clbrdrt,
    W_clcbpat,
    W_clmrg,
    W_clvertalb,
    W_clvertalc,
    W_clvertalt,
    W_clvmgf,
    W_clvmrg,
    W_colorschememapping,
    W_colortbl,
    W_comment,
    W_cs,
    W_datafield,
    W_datastore,
    W_deff,
    W_dibitmap,
    W_dn,
    W_docvar,
    W_ds,
    W_emdash,
    W_emfblip,
    W_emspace,
    W_endash,
    W_enspace,
    W_f,
    W_fcharset,
    W_fi,
    W_field,
    W_filetbl,
    W_fldinst,
    W_fldrslt,
    W_fonttbl,
    W_footer,
    W_footerf,
    W_footerl,
    W_footerr,
    W_footnote,
    W_fs,
    W_ftnsep,
    W_ftnsepc,
    W_generator,
    W_green,
    W_header,
    W_headerf,
    W_headerl,
    W_headerr,
    W_highlight,
    W_i,
    W_ilvl,
    W_info,
    W_intbl,
    W_jpegblip,
    W_latentstyles,
    W_ldblquote,
    W_levelnfc,
    W_levelnfcn,
    W_levelnumbers,
    W_leveltext,
    W_lfolevel,
    W_li,
    W_line,
    W_list,
    W_listid,
    W_listlevel,
    W_listoverride,
    W_listoverridetable,
    W_listtable,
    W_listtext,
    W_lquote,
    W_ls,
    W_mac,
    W_macpict,
    W_margb,
    W_margbsxn,
    W_margl,
    W_marglsxn,
    W_margr,
    W_margrsxn,
    W_margt,
    W_margtsxn,
    W_mmathPr,
    W_nestcell,
    W_nestrow,
    W_nonshppict,
    W_nosupersub,
    W_objdata,
    W_object,
    W_page,
    W_pagebb,
    W_paperh,
    W_paperw,
    W_par,
    W_pard,
    W_pc,
    W_pca,
    W_pgdsctbl,
    W_pghsxn,
    W_pgwsxn,
    W_pich,
    W_pichgoal,
    W_picscalex,
    W_picscaley,
    W_pict,
    W_picw,
    W_picwgoal,
    W_plain,
    W_pmmetafile,
    W_pn,
    W_pndec,
    W_pngblip,
    W_pnlcltr,
    W_pnlcrm,
    W_pnlvl,
    W_pnlvlblt,
    W_pnlvlbody,
    W_pntext,
    W_pntxta,
    W_pntxtb,
    W_pnucltr,
    W_pnucrm,
    W_private,
    W_qc,
    W_qd,
    W_qj,
    W_ql,
    W_qmspace,
    W_qr,
    W_rdblquote,
    W_red,
    W_result,
    W_revtbl,
    W_ri,
    W_row,
    W_rquote,
    W_rsidtbl,
    W_s,
    W_sa,
    W_sb,
    W_sbasedon,
    W_sect,
    W_shpinst,
    W_shppict,
    W_shprslt,
    W_sl,
    W_slmult,
    W_strike,
    W_striked,
    W_stylesheet,
    W_sub,
    W_super,
    W_tab,
    W_tc,
    W_template,
    W_themedata,
    W_titlepg,
    W_trgaph,
    W_trleft,
    W_trowd,
    W_trqc,
    W_trqr,
    W_ts,
    W_txe,
    W_u,
    W_uc,
    W_ul,
    W_uld,
    W_uldash,
    W_uldashd,
    W_uldashdd,
    W_uldb,
    W_ulhwave,
    W_ulldash,
    W_ulnone,
    W_ulth,
    W_ulthd,
    W_ulthdash,
    W_ulthdashd,
    W_ulthdashdd,
    W_ulthldash,
    W_ululdbwave,
    W_ulw,
    W_ulwave,
    W_up,
    W_userprops,
    W_v,
    W_wbitmap,
    W_wgrffmtfilter,
    W_wmetafile,
    W_xe,
    W_xmlnstbl,
};

constexpr std::array<std::pair<std::string_view, Word>, 225> kWords = {{
    {"keep", W_keep},
    {"orvikprotect", W_orvikprotect},
    {"aftnsep", W_aftnsep},
    {"aftnsepc", W_aftnsepc},
    {"annotation", W_annotation},
    {"ansicpg", W_ansicpg},
    {"atnauthor", W_atnauthor},
    {"atnid", W_atnid},
    {"b", W_b},
    {"bin", W_bin},
    {"bkmkend", W_bkmkend},
    {"bkmkstart", W_bkmkstart},
    {"blue", W_blue},
    {"brdrcf", W_brdrcf},
    {"brdrdash", W_brdrdash},
    {"brdrdb", W_brdrdb},
    {"brdrdot", W_brdrdot},
    {"brdrhair", W_brdrhair},
    {"brdrnil", W_brdrnil},
    {"brdrnone", W_brdrnone},
    {"brdrs", W_brdrs},
    {"brdrsh", W_brdrsh},
    {"brdrth", W_brdrth},
    {"brdrtriple", W_brdrtriple},
    {"brdrw", W_brdrw},
    {"bullet", W_bullet},
    {"cb", W_cb},
    {"cbpat", W_cbpat},
    {"cell", W_cell},
    {"cellx", W_cellx},
    {"cf", W_cf},
    {"chcbpat", W_chcbpat},
    {"clbrdrb", W_clbrdrb},
    {"clbrdrl", W_clbrdrl},
    {"clbrdrr", W_clbrdrr},
    {"clbrdrt", W_clbrdrt},
    {"clcbpat", W_clcbpat},
    {"clmrg", W_clmrg},
    {"clvertalb", W_clvertalb},
    {"clvertalc", W_clvertalc},
    {"clvertalt", W_clvertalt},
    {"clvmgf", W_clvmgf},
    {"clvmrg", W_clvmrg},
    {"colorschememapping", W_colorschememapping},
    {"colortbl", W_colortbl},
    {"comment", W_comment},
    {"cs", W_cs},
    {"datafield", W_datafield},
    {"datastore", W_datastore},
    {"deff", W_deff},
    {"dibitmap", W_dibitmap},
    {"dn", W_dn},
    {"docvar", W_docvar},
    {"ds", W_ds},
    {"emdash", W_emdash},
    {"emfblip", W_emfblip},
    {"emspace", W_emspace},
    {"endash", W_endash},
    {"enspace", W_enspace},
    {"f", W_f},
    {"fcharset", W_fcharset},
    {"fi", W_fi},
    {"field", W_field},
    {"filetbl", W_filetbl},
    {"fldinst", W_fldinst},
    {"fldrslt", W_fldrslt},
    {"fonttbl", W_fonttbl},
    {"footer", W_footer},
    {"footerf", W_footerf},
    {"footerl", W_footerl},
    {"footerr", W_footerr},
    {"footnote", W_footnote},
    {"fs", W_fs},
    {"ftnsep", W_ftnsep},
    {"ftnsepc", W_ftnsepc},
    {"generator", W_generator},
    {"green", W_green},
    {"header", W_header},
    {"headerf", W_headerf},
    {"headerl", W_headerl},
    {"headerr", W_headerr},
    {"highlight", W_highlight},
    {"i", W_i},
    {"ilvl", W_ilvl},
    {"info", W_info},
    {"intbl", W_intbl},
    {"jpegblip", W_jpegblip},
    {"latentstyles", W_latentstyles},
    {"ldblquote", W_ldblquote},
    {"levelnfc", W_levelnfc},
    {"levelnfcn", W_levelnfcn},
    {"levelnumbers", W_levelnumbers},
    {"leveltext", W_leveltext},
    {"lfolevel", W_lfolevel},
    {"li", W_li},
    {"line", W_line},
    {"list", W_list},
    {"listid", W_listid},
    {"listlevel", W_listlevel},
    {"listoverride", W_listoverride},
    {"listoverridetable", W_listoverridetable},
    {"listtable", W_listtable},
    {"listtext", W_listtext},
    {"lquote", W_lquote},
    {"ls", W_ls},
    {"mac", W_mac},
    {"macpict", W_macpict},
    {"margb", W_margb},
    {"margbsxn", W_margbsxn},
    {"margl", W_margl},
    {"marglsxn", W_marglsxn},
    {"margr", W_margr},
    {"margrsxn", W_margrsxn},
    {"margt", W_margt},
    {"margtsxn", W_margtsxn},
    {"mmathPr", W_mmathPr},
    {"nestcell", W_nestcell},
    {"nestrow", W_nestrow},
    {"nonshppict", W_nonshppict},
    {"nosupersub", W_nosupersub},
    {"objdata", W_objdata},
    {"object", W_object},
    {"page", W_page},
    {"pagebb", W_pagebb},
    {"paperh", W_paperh},
    {"paperw", W_paperw},
    {"par", W_par},
    {"pard", W_pard},
    {"pc", W_pc},
    {"pca", W_pca},
    {"pgdsctbl", W_pgdsctbl},
    {"pghsxn", W_pghsxn},
    {"pgwsxn", W_pgwsxn},
    {"pich", W_pich},
    {"pichgoal", W_pichgoal},
    {"picscalex", W_picscalex},
    {"picscaley", W_picscaley},
    {"pict", W_pict},
    {"picw", W_picw},
    {"picwgoal", W_picwgoal},
    {"plain", W_plain},
    {"pmmetafile", W_pmmetafile},
    {"pn", W_pn},
    {"pndec", W_pndec},
    {"pngblip", W_pngblip},
    {"pnlcltr", W_pnlcltr},
    {"pnlcrm", W_pnlcrm},
    {"pnlvl", W_pnlvl},
    {"pnlvlblt", W_pnlvlblt},
    {"pnlvlbody", W_pnlvlbody},
    {"pntext", W_pntext},
    {"pntxta", W_pntxta},
    {"pntxtb", W_pntxtb},
    {"pnucltr", W_pnucltr},
    {"pnucrm", W_pnucrm},
    {"private", W_private},
    {"qc", W_qc},
    {"qd", W_qd},
    {"qj", W_qj},
    {"ql", W_ql},
    {"qmspace", W_qmspace},
    {"qr", W_qr},
    {"rdblquote", W_rdblquote},
    {"red", W_red},
    {"result", W_result},
    {"revtbl", W_revtbl},
    {"ri", W_ri},
    {"row", W_row},
    {"rquote", W_rquote},
    {"rsidtbl", W_rsidtbl},
    {"s", W_s},
    {"sa", W_sa},
    {"sb", W_sb},
    {"sbasedon", W_sbasedon},
    {"sect", W_sect},
    {"shpinst", W_shpinst},
    {"shppict", W_shppict},
    {"shprslt", W_shprslt},
    {"sl", W_sl},
    {"slmult", W_slmult},
    {"strike", W_strike},
    {"striked", W_striked},
    {"stylesheet", W_stylesheet},
    {"sub", W_sub},
    {"super", W_super},
    {"tab", W_tab},
    {"tc", W_tc},
    {"template", W_template},
    {"themedata", W_themedata},
    {"titlepg", W_titlepg},
    {"trgaph", W_trgaph},
    {"trleft", W_trleft},
    {"trowd", W_trowd},
    {"trqc", W_trqc},
    {"trqr", W_trqr},
    {"ts", W_ts},
    {"txe", W_txe},
    {"u", W_u},
    {"uc", W_uc},
    {"ul", W_ul},
    {"uld", W_uld},
    {"uldash", W_uldash},
    {"uldashd", W_uldashd},
    {"uldashdd", W_uldashdd},
    {"uldb", W_uldb},
    {"ulhwave", W_ulhwave},
    {"ulldash", W_ulldash},
    {"ulnone", W_ulnone},
    {"ulth", W_ulth},
    {"ulthd", W_ulthd},
    {"ulthdash", W_ulthdash},
    {"ulthdashd", W_ulthdashd},
    {"ulthdashdd", W_ulthdashdd},
    {"ulthldash", W_ulthldash},
    {"ululdbwave", W_ululdbwave},
    {"ulw", W_ulw},
    {"ulwave", W_ulwave},
    {"up", W_up},
    {"userprops", W_userprops},
    {"v", W_v},
    {"wbitmap", W_wbitmap},
    {"wgrffmtfilter", W_wgrffmtfilter},
    {"wmetafile", W_wmetafile},
    {"xe", W_xe},
    {"xmlnstbl", W_xmlnstbl},
}};

Word lookupWord(std::string_view text)
{
    static const std::unordered_map<std::string_view, Word> words(kWords.begin(), kWords.end());
    const auto it = words.find(text);
    return it == words.end() ? W_unknown : it->second;
}

// Words that a style must not replay: they produce text, change the table
// structure or consume input.
bool replayableInStyle(Word w)
{
    switch (w) {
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

// ---------------------------------------------------------------- decoding

// Decodes the bytes of \'xx escapes in one code page.
class CodePage
{
public:
    explicit CodePage(int number)
    {
        const QByteArray name = codecName(number);
        if (number == 2) { // symbol fonts: the private-use area, as Word maps them
            for (int b = 0; b < 256; ++b)
                m_table[size_t(b)] = char16_t(b < 0x20 ? b : 0xF000 + b);
            return;
        }
        QStringDecoder probe(name.constData());
        if (!probe.isValid())
            probe = QStringDecoder("windows-1252");
        if (isDoubleByte(number) && probe.isValid()) {
            m_doubleByte = std::make_unique<QStringDecoder>(name.constData());
            return;
        }
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = probe.isValid() ? probe.decode(QByteArrayView(&byte, 1)) : QString();
            m_table[size_t(b)] = s.size() == 1 ? s.at(0).unicode() : char16_t(b);
            probe.resetState();
        }
    }

    void decode(const QByteArray& bytes, QString& out) const
    {
        if (m_doubleByte) {
            out += m_doubleByte->decode(bytes);
            m_doubleByte->resetState();
            return;
        }
        for (const char c : bytes)
            out += QChar(m_table[size_t(static_cast<unsigned char>(c))]);
    }

private:
    static bool isDoubleByte(int number) { return number == 932 || number == 936 || number == 949 || number == 950; }
    static QByteArray codecName(int number)
    {
        switch (number) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 10000:
            return "macintosh";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        default:
            return "windows-" + QByteArray::number(number);
        }
    }

    std::array<char16_t, 256> m_table{};
    std::unique_ptr<QStringDecoder> m_doubleByte;
};

// A list level's \levelnfc (also used for \pn styles) as a Qt list style.
QTextListFormat::Style styleOfNfc(int nfc)
{
    switch (nfc) {
    case 0:
    case 22: // decimal with a leading zero
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    default:
        return QTextListFormat::ListDisc;
    }
}

int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 2:
        return 2;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return documentCodePage;
    }
}

// ------------------------------------------------------------ parsed model

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int vertical = 0; // 1 superscript, 2 subscript
    int foreground = 0;
    int background = 0;
    QString href;
};

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    int background = 0;
    bool inTable = false;
    int ls = 0, ilvl = 0;
    bool pageBreakBefore = false;
    bool keepTogether = false;
    bool protection = false;
    // Old-style (\pn) numbering: -1 none, else the style as a \levelnfc
    // number; level 1..9.
    int pnStyle = -1;
    int pnLevel = 1;
};

struct Run
{
    enum Kind
    {
        Text,
        Picture,
        BookmarkStart,
        BookmarkEnd
    } kind = Text;
    QString text; // text, or the bookmark's name
    QTextCharFormat format;
    QByteArray picture;
    QSize pictureTwips;
    quint64 serial = 0;
};

struct Paragraph
{
    ParaState props;
    QList<Run> runs;
};

struct CellDef
{
    int right = 0;
    int vmerge = 0;              // 1 first of a vertical merge, 2 continued
    bool hmerged = false;        // \clmrg: continues the cell before it
    std::array<int, 4> border{}; // top, left, bottom, right: width in twips, 0 none
    std::array<int, 4> borderColor{};
    int background = 0;
    int valign = 0; // 0 top, 1 centre, 2 bottom
};

struct RowDef
{
    QList<CellDef> cells;
    int gap = 0;
    int left = 0;
    int align = 0; // 0 left, 1 centre, 2 right
};

struct Cell
{
    QList<Paragraph> paragraphs;
};

struct Row
{
    RowDef def;
    QList<Cell> cells;
};

struct Table
{
    QList<Row> rows;
};

using Item = std::variant<Paragraph, Table>;

struct ListLevel
{
    int nfc = 23;
    QString text;
};

// One output destination: the body or one header/footer.
struct Context
{
    BlockKind kind = BlockKind::Body;
    QList<Item> items;
    Paragraph current;
    bool hasCurrent = false;
    Table table;
    QList<Cell> rowCells;
    QList<Paragraph> cellParagraphs;
};

enum class Dest
{
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Pict,
    FieldInstruction,
    BookmarkStart,
    BookmarkEnd,
    Pn,
    PnTextBefore,
    PnTextAfter,
    Shape, // a drawing object: only its picture is read
};

struct Group
{
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int uc = 1;
    int context = 0;
    bool starred = false;
    bool firstWord = true;
};

struct Token
{
    Word word = W_unknown;
    int param = 0;
    bool hasParam = false;
};

struct Style
{
    QList<Token> words;
    int basedOn = -1;
};

struct PictureState
{
    QByteArray kind;
    QByteArray data;
    bool tooBig = false;
    int picw = 0, pich = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    int pendingNibble = -1;
};

// ----------------------------------------------------------------- parser

class Parser
{
public:
    Parser(const QByteArray& data, const RtfLimits& limits) : m_data(data), m_limits(limits) {}

    bool parse(QString* error);

    QList<Context> contexts;
    QHash<int, QString> fonts;
    QHash<int, int> fontCharsets;
    QList<QColor> colors; // index 0: auto
    QHash<int, QList<ListLevel>> listsById;
    QHash<int, int> listOfOverride;
    int defaultFont = -1;
    QString defaultFontName() const { return fonts.value(defaultFont); }
    PageSettings page;
    bool hasTitlePage = false;

private:
    Group& top() { return m_groups.back(); }
    Context& context() { return contexts[top().context]; }

    bool pushGroup();
    void popGroup();
    void controlWord(const Token& token);
    void controlSymbol(char symbol);
    bool destinationWord(Word word);
    void applyStyle(int index);
    QList<Token> styleWords(int index, int depth);
    void text(const char* begin, qsizetype length);
    void hexByte(unsigned char byte);
    void flushBytes();
    void appendText(const QString& text);
    void appendSpecial(char16_t c);
    void appendRun(Run run);
    // Counts a paragraph, cell, picture or bookmark against the limit.
    bool countItem();
    void endParagraph();
    // Files the current paragraph of `ctx` into its cell or its items.
    void closeParagraph(Context& ctx, const ParaState& para);
    void endCell();
    void endRow();
    void flushTable(Context& ctx);
    void finishContext(Context& ctx, const ParaState& para);
    QTextCharFormat charFormat();
    const CodePage& codePage(int number);
    int currentCodePage();
    void picture(PictureState& pict);

    const QByteArray& m_data;
    const RtfLimits m_limits;
    qsizetype m_pos = 0;
    QList<Group> m_groups;
    QString m_error;
    qsizetype m_chars = 0;
    qsizetype m_items = 0;

    int m_codePage = 1252;
    QHash<int, std::shared_ptr<CodePage>> m_codePages;
    QByteArray m_bytes; // pending \'xx bytes
    int m_skip = 0;     // characters still to skip after \uN

    quint64 m_serial = 1; // changes whenever the character state may change
    quint64 m_formatSerial = 0;
    QTextCharFormat m_format;

    RowDef m_row;
    CellDef m_cell;
    int m_cellBorder = -1; // the cell side that \brdr words describe

    // Table destinations in progress.
    int m_fontNumber = -1;
    QString m_fontName;
    int m_red = -1, m_green = -1, m_blue = -1;
    QList<ListLevel> m_listLevels;
    ListLevel m_level;
    int m_listId = 0;
    int m_overrideList = 0, m_overrideNumber = 0;
    QHash<int, Style> m_styles;
    QHash<int, QList<Token>> m_resolvedStyles;
    Style m_style;
    int m_styleNumber = 0;
    QString m_styleName;
    QString m_fieldInstruction;
    QString m_destText; // bookmark names, level texts, \pn texts
    QString m_pnBefore, m_pnAfter;
    std::unique_ptr<PictureState> m_picture;
    bool m_shapePicture = false; // a drawing object brought its picture
};

const CodePage& Parser::codePage(int number)
{
    auto it = m_codePages.find(number);
    if (it == m_codePages.end()) {
        if (m_codePages.size() >= kMaxCodePages && number != 1252)
            return codePage(1252);
        it = m_codePages.insert(number, std::make_shared<CodePage>(number));
    }
    return *it.value();
}

int Parser::currentCodePage()
{
    const int font = top().ch.font >= 0 ? top().ch.font : defaultFont;
    const auto it = fontCharsets.constFind(font);
    return it == fontCharsets.constEnd() ? m_codePage : codePageOfCharset(it.value(), m_codePage);
}

bool Parser::pushGroup()
{
    flushBytes();
    m_skip = 0;
    if (m_groups.size() >= m_limits.maxGroupDepth) {
        m_error = u"Die RTF-Daten sind zu tief verschachtelt."_s;
        return false;
    }
    Group g = top();
    g.starred = false;
    g.firstWord = true;
    if (g.dest == Dest::Pn || g.dest == Dest::PnTextAfter || g.dest == Dest::PnTextBefore)
        g.dest = Dest::Skip; // groups inside \pn other than \pntxta/\pntxtb
    if (g.dest == Dest::StyleSheet)
        g.dest = Dest::StyleEntry;
    m_groups.append(g);
    return true;
}

void Parser::popGroup()
{
    flushBytes();
    m_skip = 0;
    const Group closed = m_groups.takeLast();
    Group& parent = top();
    switch (closed.dest) {
    case Dest::FontTable:
        if (parent.dest == Dest::FontTable && m_fontNumber >= 0 && !m_fontName.isEmpty()) {
            fonts.insert(m_fontNumber, m_fontName.trimmed());
            m_fontName.clear();
        }
        break;
    case Dest::StyleEntry:
        if (parent.dest == Dest::StyleSheet) {
            m_styles.insert(m_styleNumber, m_style);
            m_style = Style{};
            m_styleNumber = 0;
        }
        break;
    case Dest::ListLevel:
        if (parent.dest == Dest::List) {
            m_listLevels.append(m_level);
            m_level = ListLevel{};
        }
        break;
    case Dest::LevelText:
        if (parent.dest == Dest::ListLevel)
            m_level.text = m_destText;
        break;
    case Dest::List:
        if (parent.dest == Dest::ListTable) {
            listsById.insert(m_listId, m_listLevels);
            m_listLevels.clear();
            m_listId = 0;
        }
        break;
    case Dest::ListOverride:
        if (parent.dest == Dest::ListOverrideTable && m_overrideNumber)
            listOfOverride.insert(m_overrideNumber, m_overrideList);
        m_overrideList = m_overrideNumber = 0;
        break;
    case Dest::Pict:
        if (parent.dest != Dest::Pict && m_picture) {
            picture(*m_picture);
            m_picture.reset();
        }
        break;
    case Dest::BookmarkStart:
    case Dest::BookmarkEnd:
        if (parent.dest != closed.dest) {
            Run run;
            run.kind = closed.dest == Dest::BookmarkStart ? Run::BookmarkStart : Run::BookmarkEnd;
            run.text = m_destText.trimmed();
            if (!run.text.isEmpty())
                appendRun(std::move(run));
        }
        break;
    case Dest::PnTextBefore:
        if (parent.dest == Dest::Pn)
            m_pnBefore = m_destText;
        break;
    case Dest::PnTextAfter:
        if (parent.dest == Dest::Pn)
            m_pnAfter = m_destText;
        break;
    case Dest::Pn:
        if (parent.dest != Dest::Pn) {
            // \pn settings hold for the paragraph that contains the group.
            parent.para.pnStyle = closed.para.pnStyle >= 0 ? closed.para.pnStyle : kNfcBullet;
            parent.para.pnLevel = closed.para.pnLevel;
        }
        break;
    default:
        break;
    }
    if (closed.context != parent.context)
        finishContext(contexts[closed.context], closed.para);
    if (closed.ch.font != parent.ch.font || closed.ch.halfPoints != parent.ch.halfPoints ||
        closed.ch.bold != parent.ch.bold || closed.ch.italic != parent.ch.italic ||
        closed.ch.underline != parent.ch.underline || closed.ch.strike != parent.ch.strike ||
        closed.ch.vertical != parent.ch.vertical || closed.ch.foreground != parent.ch.foreground ||
        closed.ch.background != parent.ch.background || closed.ch.href != parent.ch.href)
        ++m_serial;
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    codePage(currentCodePage()).decode(m_bytes, decoded);
    m_bytes.clear();
    appendText(decoded);
}

void Parser::hexByte(unsigned char byte)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (top().dest) {
    case Dest::Pict:
    case Dest::Skip:
        return;
    default:
        break;
    }
    m_bytes.append(char(byte));
}

void Parser::text(const char* begin, qsizetype length)
{
    if (m_skip > 0) {
        const qsizetype skipped = std::min<qsizetype>(m_skip, length);
        m_skip -= int(skipped);
        begin += skipped;
        length -= skipped;
        if (length == 0)
            return;
    }
    const Dest dest = top().dest;
    if (dest == Dest::Skip)
        return;
    if (dest == Dest::Pict) {
        PictureState& p = *m_picture;
        if (p.tooBig)
            return;
        for (qsizetype i = 0; i < length; ++i) {
            const char c = begin[i];
            int v;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else
                continue;
            if (p.pendingNibble < 0) {
                p.pendingNibble = v;
            } else {
                p.data.append(char(p.pendingNibble << 4 | v));
                p.pendingNibble = -1;
                if (p.data.size() > m_limits.maxPictureBytes) {
                    p.tooBig = true;
                    p.data.clear();
                    return;
                }
            }
        }
        return;
    }
    flushBytes();
    appendText(QString::fromLatin1(begin, length));
}

void Parser::appendText(const QString& text)
{
    if (text.isEmpty())
        return;
    Group& g = top();
    switch (g.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable: {
        // "Name;" ends an entry, also without a group of its own.
        for (const QChar c : text) {
            if (c == u';') {
                if (m_fontNumber >= 0 && !m_fontName.trimmed().isEmpty())
                    fonts.insert(m_fontNumber, m_fontName.trimmed());
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
        }
        return;
    }
    case Dest::ColorTable:
        for (const QChar c : text) {
            if (c != u';')
                continue;
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                colors.append(QColor());
            else
                colors.append(
                    QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255), std::clamp(m_blue, 0, 255)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::StyleEntry:
    case Dest::FieldInstruction:
        if (g.dest == Dest::FieldInstruction && m_fieldInstruction.size() < 4096)
            m_fieldInstruction += text;
        return;
    case Dest::LevelText:
    case Dest::BookmarkStart:
    case Dest::BookmarkEnd:
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        if (m_destText.size() < 1024)
            m_destText += text;
        return;
    default:
        return;
    }
    if (g.ch.hidden)
        return;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 ? c.unicode() != 0x2029 : c == u'\t')
            clean += c;
    }
    if (clean.isEmpty())
        return;
    m_chars += clean.size();
    if (m_chars > m_limits.maxDocumentChars) {
        m_error = u"Das Dokument ist zu groß."_s;
        return;
    }
    Paragraph& p = context().current;
    context().hasCurrent = true;
    if (!p.runs.isEmpty() && p.runs.last().kind == Run::Text && p.runs.last().serial == m_serial) {
        p.runs.last().text += clean;
        return;
    }
    Run run;
    run.text = clean;
    run.format = charFormat();
    run.serial = m_serial;
    p.runs.append(std::move(run));
}

void Parser::appendSpecial(char16_t c)
{
    flushBytes();
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    appendText(QString(QChar(c)));
}

bool Parser::countItem()
{
    if (++m_items > m_limits.maxDocumentItems && m_error.isEmpty())
        m_error = u"Das Dokument ist zu groß."_s;
    return m_error.isEmpty();
}

void Parser::appendRun(Run run)
{
    if (!countItem())
        return;
    context().hasCurrent = true;
    context().current.runs.append(std::move(run));
}

QTextCharFormat Parser::charFormat()
{
    if (m_formatSerial == m_serial)
        return m_format;
    const CharState& s = top().ch;
    QTextCharFormat f;
    const QString family = fonts.value(s.font >= 0 ? s.font : defaultFont);
    if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    f.setFontPointSize(std::clamp(s.halfPoints, 2, 3276) / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.foreground > 0 && s.foreground < colors.size() && colors.at(s.foreground).isValid())
        f.setForeground(colors.at(s.foreground));
    if (s.background > 0 && s.background < colors.size() && colors.at(s.background).isValid())
        f.setBackground(colors.at(s.background));
    if (!s.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(s.href);
    }
    m_format = f;
    m_formatSerial = m_serial;
    return f;
}

void Parser::picture(PictureState& p)
{
    if (p.tooBig || p.data.isEmpty() || (p.kind != "png" && p.kind != "jpeg"))
        return; // metafiles and others cannot be shown: left out
    Run run;
    run.kind = Run::Picture;
    run.picture = std::move(p.data);
    if (p.goalW > 0 && p.goalH > 0) {
        const int sx = p.scaleX > 0 ? p.scaleX : 100;
        const int sy = p.scaleY > 0 ? p.scaleY : 100;
        run.pictureTwips = QSize(int(std::min<qint64>(qint64(p.goalW) * sx / 100, 1 << 24)),
                                 int(std::min<qint64>(qint64(p.goalH) * sy / 100, 1 << 24)));
    }
    run.format = charFormat();
    appendRun(std::move(run));
}

void Parser::endParagraph()
{
    flushBytes();
    if (!countItem())
        return;
    closeParagraph(context(), top().para);
}

void Parser::closeParagraph(Context& ctx, const ParaState& para)
{
    ctx.current.props = para;
    if (ctx.current.props.inTable) {
        ctx.cellParagraphs.append(std::move(ctx.current));
    } else {
        flushTable(ctx);
        ctx.items.append(std::move(ctx.current));
    }
    ctx.current = Paragraph{};
    ctx.hasCurrent = false;
}

void Parser::endCell()
{
    flushBytes();
    if (!countItem())
        return;
    Context& ctx = context();
    ctx.current.props = top().para;
    ctx.current.props.inTable = true;
    ctx.cellParagraphs.append(std::move(ctx.current));
    ctx.current = Paragraph{};
    ctx.hasCurrent = false;
    ctx.rowCells.append(Cell{std::move(ctx.cellParagraphs)});
    ctx.cellParagraphs.clear();
}

void Parser::endRow()
{
    flushBytes();
    Context& ctx = context();
    if (ctx.hasCurrent || !ctx.cellParagraphs.isEmpty())
        endCell();
    if (ctx.rowCells.isEmpty())
        return;
    ctx.table.rows.append(Row{m_row, std::move(ctx.rowCells)});
    ctx.rowCells.clear();
}

void Parser::flushTable(Context& ctx)
{
    if (!ctx.rowCells.isEmpty() || !ctx.cellParagraphs.isEmpty()) {
        // Cells without a closing \row: keep them as a last row.
        if (!ctx.cellParagraphs.isEmpty()) {
            ctx.rowCells.append(Cell{std::move(ctx.cellParagraphs)});
            ctx.cellParagraphs.clear();
        }
        ctx.table.rows.append(Row{m_row, std::move(ctx.rowCells)});
        ctx.rowCells.clear();
    }
    if (ctx.table.rows.isEmpty())
        return;
    ctx.items.append(std::move(ctx.table));
    ctx.table = Table{};
}

void Parser::finishContext(Context& ctx, const ParaState& para)
{
    if (ctx.hasCurrent)
        closeParagraph(ctx, para);
    flushTable(ctx);
}

QList<Token> Parser::styleWords(int index, int depth)
{
    const auto it = m_styles.constFind(index);
    if (it == m_styles.constEnd() || depth > kMaxStyleDepth)
        return {};
    QList<Token> words;
    if (it->basedOn >= 0 && it->basedOn != index)
        words = styleWords(it->basedOn, depth + 1);
    words.append(it->words);
    if (words.size() > kMaxStyleWords)
        words.remove(0, words.size() - kMaxStyleWords); // the later words win anyway
    return words;
}

void Parser::applyStyle(int index)
{
    // Resolved once, so that a long chain of styles costs its length only once.
    auto it = m_resolvedStyles.constFind(index);
    if (it == m_resolvedStyles.constEnd())
        it = m_resolvedStyles.insert(index, styleWords(index, 0));
    for (const Token& t : it.value())
        controlWord(t);
}

bool Parser::destinationWord(Word w)
{
    Group& g = top();
    const auto startDest = [&](Dest dest) {
        g.dest = dest;
        m_destText.clear();
    };
    if (w == W_fonttbl) {
        g.dest = Dest::FontTable;
    } else if (w == W_colortbl) {
        g.dest = Dest::ColorTable;
        colors.clear();
    } else if (w == W_stylesheet) {
        g.dest = Dest::StyleSheet;
    } else if (w == W_listtable) {
        g.dest = Dest::ListTable;
    } else if (w == W_list && g.dest == Dest::ListTable) {
        g.dest = Dest::List;
    } else if (w == W_listlevel && g.dest == Dest::List) {
        g.dest = Dest::ListLevel;
    } else if (w == W_leveltext && g.dest == Dest::ListLevel) {
        startDest(Dest::LevelText);
    } else if (w == W_listoverridetable) {
        g.dest = Dest::ListOverrideTable;
    } else if (w == W_listoverride && g.dest == Dest::ListOverrideTable) {
        g.dest = Dest::ListOverride;
    } else if (w == W_pict) {
        if (g.dest != Dest::Text && g.dest != Dest::Shape) {
            g.dest = Dest::Skip;
        } else {
            m_shapePicture = m_shapePicture || g.dest == Dest::Shape;
            g.dest = Dest::Pict;
            m_picture = std::make_unique<PictureState>();
        }
    } else if (w == W_shpinst) {
        if (g.dest == Dest::Text) {
            g.dest = Dest::Shape;
            m_shapePicture = false;
        } else {
            g.dest = Dest::Skip;
        }
    } else if (w == W_shprslt && m_shapePicture) {
        g.dest = Dest::Skip; // the picture came from the shape already
        m_shapePicture = false;
    } else if (w == W_shppict || w == W_fldrslt || w == W_shprslt || w == W_result) {
        if (w == W_fldrslt && g.dest == Dest::Text) {
            // A HYPERLINK field turns its result into a link.
            const QString inst = m_fieldInstruction.trimmed();
            if (inst.startsWith(u"HYPERLINK"_s, Qt::CaseInsensitive)) {
                QString target;
                const qsizetype q1 = inst.indexOf(u'"');
                const qsizetype q2 = q1 >= 0 ? inst.indexOf(u'"', q1 + 1) : -1;
                if (q1 >= 0 && q2 > q1)
                    target = inst.mid(q1 + 1, q2 - q1 - 1);
                else
                    target = inst.mid(9).trimmed().section(u' ', 0, 0);
                if (inst.contains(u"\\l"_s) && !target.startsWith(u'#'))
                    target.prepend(u'#');
                if (!target.isEmpty()) {
                    g.ch.href = target;
                    ++m_serial;
                }
            }
        }
    } else if (w == W_fldinst) {
        g.dest = Dest::FieldInstruction;
    } else if (w == W_field) {
        m_fieldInstruction.clear();
    } else if (w == W_bkmkstart) {
        startDest(Dest::BookmarkStart);
    } else if (w == W_bkmkend) {
        startDest(Dest::BookmarkEnd);
    } else if (w == W_orvikprotect) {
        // Our mark of a protected paragraph: it holds for the enclosing one.
        if (m_groups.size() > 2)
            m_groups[m_groups.size() - 2].para.protection = true;
        g.dest = Dest::Skip;
    } else if (w == W_pn) {
        g.dest = Dest::Pn;
        g.para.pnStyle = -1;
        g.para.pnLevel = 1;
    } else if (w == W_pntxtb && g.dest == Dest::Pn) {
        startDest(Dest::PnTextBefore);
    } else if (w == W_pntxta && g.dest == Dest::Pn) {
        startDest(Dest::PnTextAfter);
    } else if (w == W_header || w == W_footer || w == W_headerf || w == W_footerf || w == W_headerl || w == W_headerr ||
               w == W_footerl || w == W_footerr) {
        const BlockKind kind = w == W_header    ? BlockKind::Header
                               : w == W_footer  ? BlockKind::Footer
                               : w == W_headerf ? BlockKind::HeaderFirst
                               : w == W_footerf ? BlockKind::FooterFirst
                               : w == W_headerl ? BlockKind::HeaderLeft
                               : w == W_headerr ? BlockKind::HeaderRight
                               : w == W_footerl ? BlockKind::FooterLeft
                                                : BlockKind::FooterRight;
        if (g.dest != Dest::Text || g.context != 0) {
            g.dest = Dest::Skip;
        } else {
            Context ctx;
            ctx.kind = kind;
            contexts.append(std::move(ctx));
            g.context = int(contexts.size()) - 1;
            g.para = ParaState{};
            g.ch = CharState{};
            ++m_serial;
        }
    } else if (w == W_info || w == W_pntext || w == W_listtext || w == W_nonshppict || w == W_footnote ||
               w == W_annotation || w == W_object || w == W_xe || w == W_tc || w == W_txe || w == W_private ||
               w == W_revtbl || w == W_filetbl || w == W_rsidtbl || w == W_comment || w == W_ftnsep || w == W_ftnsepc ||
               w == W_aftnsep || w == W_aftnsepc || w == W_atnid || w == W_atnauthor || w == W_levelnumbers ||
               w == W_lfolevel || w == W_objdata || w == W_datafield || w == W_template || w == W_userprops ||
               w == W_mmathPr || w == W_themedata || w == W_colorschememapping || w == W_latentstyles ||
               w == W_datastore || w == W_xmlnstbl || w == W_generator || w == W_pgdsctbl || w == W_docvar ||
               w == W_wgrffmtfilter) {
        g.dest = Dest::Skip;
    } else {
        return false;
    }
    return true;
}

void Parser::controlWord(const Token& t)
{
    Group& g = top();
    const Word w = t.word;
    const int n = t.param;
    const bool firstWord = g.firstWord;
    g.firstWord = false;

    if (w == W_bin) {
        // Raw bytes follow: picture data or something to skip.
        const qsizetype count = std::clamp<qsizetype>(t.hasParam ? n : 0, 0, m_data.size() - m_pos);
        if (g.dest == Dest::Pict && m_picture && !m_picture->tooBig) {
            if (m_picture->data.size() + count > m_limits.maxPictureBytes) {
                m_picture->tooBig = true;
                m_picture->data.clear();
            } else {
                m_picture->data.append(m_data.constData() + m_pos, count);
            }
        }
        m_pos += count;
        return;
    }
    if (g.dest == Dest::Skip)
        return;

    if (m_skip > 0 && g.dest != Dest::Pict) {
        --m_skip; // a control word stands for one character after \uN
        return;
    }
    if (destinationWord(w))
        return;
    if (g.starred && firstWord && !(g.dest == Dest::StyleEntry && (w == W_cs || w == W_ds || w == W_ts))) {
        g.dest = Dest::Skip; // unknown ignorable destination
        return;
    }
    if (w == W_u && g.dest != Dest::Pict) {
        flushBytes();
        appendText(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
        m_skip = g.uc;
        return;
    }
    if (w == W_uc) {
        g.uc = std::clamp(n, 0, 16);
        return;
    }

    switch (g.dest) {
    case Dest::FontTable:
        if (w == W_f) {
            m_fontNumber = n;
            m_fontName.clear();
        } else if (w == W_fcharset) {
            fontCharsets.insert(m_fontNumber, n);
        }
        return;
    case Dest::ColorTable:
        if (w == W_red)
            m_red = n;
        else if (w == W_green)
            m_green = n;
        else if (w == W_blue)
            m_blue = n;
        return;
    case Dest::StyleEntry:
        if (w == W_s || w == W_cs || w == W_ds || w == W_ts) {
            m_styleNumber = w == W_s ? n : -1 - std::abs(n);
        } else if (w == W_sbasedon) {
            m_style.basedOn = n;
        } else if (w != W_unknown && replayableInStyle(w) && m_style.words.size() < 200) {
            m_style.words.append(t);
        }
        return;
    case Dest::List:
        if (w == W_listid)
            m_listId = n;
        return;
    case Dest::ListLevel:
        if (w == W_levelnfc || w == W_levelnfcn)
            m_level.nfc = n;
        return;
    case Dest::ListOverride:
        if (w == W_listid)
            m_overrideList = n;
        else if (w == W_ls)
            m_overrideNumber = n;
        return;
    case Dest::Pict: {
        PictureState& p = *m_picture;
        if (w == W_pngblip)
            p.kind = "png";
        else if (w == W_jpegblip)
            p.kind = "jpeg";
        else if (w == W_wmetafile || w == W_emfblip || w == W_macpict || w == W_dibitmap || w == W_wbitmap ||
                 w == W_pmmetafile)
            p.kind = "other";
        else if (w == W_picw)
            p.picw = n;
        else if (w == W_pich)
            p.pich = n;
        else if (w == W_picwgoal)
            p.goalW = n;
        else if (w == W_pichgoal)
            p.goalH = n;
        else if (w == W_picscalex)
            p.scaleX = n;
        else if (w == W_picscaley)
            p.scaleY = n;
        return;
    }
    case Dest::Pn:
        if (w == W_pnlvlblt) {
            g.para.pnStyle = kNfcBullet;
            g.para.pnLevel = 1;
        } else if (w == W_pnlvlbody) {
            g.para.pnLevel = 1;
            if (g.para.pnStyle < 0)
                g.para.pnStyle = 0; // decimal unless said otherwise
        } else if (w == W_pnlvl) {
            g.para.pnLevel = std::clamp(n, 1, 9);
        } else if (w == W_pndec) {
            g.para.pnStyle = 0;
        } else if (w == W_pnucrm) {
            g.para.pnStyle = 1;
        } else if (w == W_pnlcrm) {
            g.para.pnStyle = 2;
        } else if (w == W_pnucltr) {
            g.para.pnStyle = 3;
        } else if (w == W_pnlcltr) {
            g.para.pnStyle = 4;
        }
        return;
    case Dest::Text:
        break;
    default:
        return;
    }

    CharState& c = g.ch;
    ParaState& p = g.para;
    const bool on = !t.hasParam || n != 0;
    const auto charChange = [&] { ++m_serial; };

    // Characters and breaks.
    if (w == W_par || w == W_sect) {
        endParagraph();
    } else if (w == W_page) {
        endParagraph();
        p.pageBreakBefore = true;
    } else if (w == W_line) {
        appendSpecial(0x2028);
    } else if (w == W_tab) {
        appendSpecial(u'\t');
    } else if (w == W_cell) {
        endCell();
    } else if (w == W_row) {
        endRow();
    } else if (w == W_nestcell || w == W_nestrow) {
        endParagraph();
        top().para.inTable = true;
    } else if (w == W_emdash) {
        appendSpecial(0x2014);
    } else if (w == W_endash) {
        appendSpecial(0x2013);
    } else if (w == W_bullet) {
        appendSpecial(0x2022);
    } else if (w == W_lquote) {
        appendSpecial(0x2018);
    } else if (w == W_rquote) {
        appendSpecial(0x2019);
    } else if (w == W_ldblquote) {
        appendSpecial(0x201C);
    } else if (w == W_rdblquote) {
        appendSpecial(0x201D);
    } else if (w == W_emspace || w == W_enspace || w == W_qmspace) {
        appendSpecial(u' ');
    }
    // Document settings.
    else if (w == W_ansicpg) {
        if (n > 0)
            m_codePage = n;
    } else if (w == W_mac) {
        m_codePage = 10000;
    } else if (w == W_pc) {
        m_codePage = 437;
    } else if (w == W_pca) {
        m_codePage = 850;
    } else if (w == W_deff) {
        defaultFont = n;
    } else if (w == W_paperw || w == W_pgwsxn) {
        page.widthTwips = std::clamp(n, 144, 31680 * 2);
    } else if (w == W_paperh || w == W_pghsxn) {
        page.heightTwips = std::clamp(n, 144, 31680 * 2);
    } else if (w == W_margl || w == W_marglsxn) {
        page.marginLeftTwips = std::clamp(n, 0, 31680);
    } else if (w == W_margr || w == W_margrsxn) {
        page.marginRightTwips = std::clamp(n, 0, 31680);
    } else if (w == W_margt || w == W_margtsxn) {
        page.marginTopTwips = std::clamp(n, 0, 31680);
    } else if (w == W_margb || w == W_margbsxn) {
        page.marginBottomTwips = std::clamp(n, 0, 31680);
    } else if (w == W_titlepg) {
        hasTitlePage = true;
    }
    // Character formatting.
    else if (w == W_plain) {
        c = CharState{.href = c.href};
        charChange();
    } else if (w == W_f) {
        c.font = n;
        charChange();
    } else if (w == W_fs) {
        c.halfPoints = t.hasParam && n > 0 ? n : 24;
        charChange();
    } else if (w == W_b) {
        c.bold = on;
        charChange();
    } else if (w == W_i) {
        c.italic = on;
        charChange();
    } else if (w == W_ul || w == W_uld || w == W_uldash || w == W_uldashd || w == W_uldashdd || w == W_uldb ||
               w == W_ulhwave || w == W_ulldash || w == W_ulth || w == W_ulthd || w == W_ulthdash || w == W_ulthdashd ||
               w == W_ulthdashdd || w == W_ulthldash || w == W_ululdbwave || w == W_ulw || w == W_ulwave) {
        c.underline = on;
        charChange();
    } else if (w == W_ulnone) {
        c.underline = false;
        charChange();
    } else if (w == W_strike || w == W_striked) {
        c.strike = on;
        charChange();
    } else if (w == W_v) {
        c.hidden = on;
    } else if (w == W_super) {
        c.vertical = 1;
        charChange();
    } else if (w == W_sub) {
        c.vertical = 2;
        charChange();
    } else if (w == W_nosupersub) {
        c.vertical = 0;
        charChange();
    } else if (w == W_up) {
        c.vertical = t.hasParam && n == 0 ? 0 : 1;
        charChange();
    } else if (w == W_dn) {
        c.vertical = t.hasParam && n == 0 ? 0 : 2;
        charChange();
    } else if (w == W_cf) {
        c.foreground = n;
        charChange();
    } else if (w == W_highlight || w == W_chcbpat || w == W_cb) {
        c.background = n;
        charChange();
    } else if (w == W_cs) {
        applyStyle(-1 - std::abs(n));
    }
    // Paragraph formatting.
    else if (w == W_pard) {
        p = ParaState{};
    } else if (w == W_s) {
        applyStyle(n);
    } else if (w == W_ql) {
        p.align = Qt::AlignLeft;
    } else if (w == W_qr) {
        p.align = Qt::AlignRight;
    } else if (w == W_qc) {
        p.align = Qt::AlignHCenter;
    } else if (w == W_qj || w == W_qd) {
        p.align = Qt::AlignJustify;
    } else if (w == W_li) {
        p.li = n;
    } else if (w == W_ri) {
        p.ri = n;
    } else if (w == W_fi) {
        p.fi = n;
    } else if (w == W_sb) {
        p.sb = n;
    } else if (w == W_sa) {
        p.sa = n;
    } else if (w == W_sl) {
        p.sl = n;
    } else if (w == W_slmult) {
        p.slMult = n != 0;
    } else if (w == W_cbpat) {
        p.background = n;
    } else if (w == W_intbl) {
        p.inTable = on;
    } else if (w == W_ls) {
        p.ls = n;
    } else if (w == W_ilvl) {
        p.ilvl = std::clamp(n, 0, 8);
    } else if (w == W_pagebb) {
        p.pageBreakBefore = on;
    } else if (w == W_keep) {
        p.keepTogether = on;
    }
    // Table rows and cells.
    else if (w == W_trowd) {
        m_row = RowDef{};
        m_cell = CellDef{};
    } else if (w == W_trgaph) {
        m_row.gap = std::clamp(n, 0, 1440);
    } else if (w == W_trleft) {
        m_row.left = n;
    } else if (w == W_trqc) {
        m_row.align = 1;
    } else if (w == W_trqr) {
        m_row.align = 2;
    } else if (w == W_cellx) {
        m_cell.right = n;
        if (m_row.cells.size() < 1000)
            m_row.cells.append(m_cell);
        m_cell = CellDef{};
        m_cellBorder = -1;
    } else if (w == W_clvmgf) {
        m_cell.vmerge = 1;
    } else if (w == W_clvmrg) {
        m_cell.vmerge = 2;
    } else if (w == W_clmrg) {
        m_cell.hmerged = true;
    } else if (w == W_clbrdrt) {
        m_cellBorder = 0;
    } else if (w == W_clbrdrl) {
        m_cellBorder = 1;
    } else if (w == W_clbrdrb) {
        m_cellBorder = 2;
    } else if (w == W_clbrdrr) {
        m_cellBorder = 3;
    } else if (w == W_brdrw || w == W_brdrs || w == W_brdrth || w == W_brdrdb || w == W_brdrhair || w == W_brdrdot ||
               w == W_brdrdash || w == W_brdrsh || w == W_brdrtriple || w == W_brdrnone || w == W_brdrnil ||
               w == W_brdrcf) {
        if (m_cellBorder < 0)
            return;
        auto& width = m_cell.border[size_t(m_cellBorder)];
        if (w == W_brdrnone || w == W_brdrnil)
            width = -1;
        else if (w == W_brdrw)
            width = width < 0 ? -1 : std::clamp(n, 1, 255);
        else if (w == W_brdrcf)
            m_cell.borderColor[size_t(m_cellBorder)] = n;
        else if (width == 0)
            width = w == W_brdrhair ? 1 : 15;
    } else if (w == W_clcbpat) {
        m_cell.background = n;
    } else if (w == W_clvertalc) {
        m_cell.valign = 1;
    } else if (w == W_clvertalb) {
        m_cell.valign = 2;
    } else if (w == W_clvertalt) {
        m_cell.valign = 0;
    }
}

void Parser::controlSymbol(char symbol)
{
    Group& g = top();
    if (symbol == '*') {
        g.starred = true;
        return;
    }
    if (g.dest == Dest::Skip)
        return;
    g.firstWord = false;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        text(&symbol, 1);
        return;
    case '~':
        appendSpecial(0x00A0);
        return;
    case '-':
        appendSpecial(0x00AD);
        return;
    case '_':
        appendSpecial(0x2011);
        return;
    case '\n':
    case '\r':
        if (g.dest == Dest::Text)
            endParagraph();
        return;
    default:
        return;
    }
}

bool Parser::parse(QString* error)
{
    contexts.append(Context{});
    colors.append(QColor());
    m_groups.append(Group{});
    const char* data = m_data.constData();
    const qsizetype size = m_data.size();

    // Skip what precedes the first group (a byte-order mark, blanks).
    while (m_pos < size && data[m_pos] != '{')
        ++m_pos;
    if (size - m_pos < 5 || m_data.mid(m_pos, 5) != "{\\rtf") {
        if (error)
            *error = u"Die Daten sind kein RTF-Dokument."_s;
        return false;
    }
    while (m_pos < size && m_error.isEmpty()) {
        const char c = data[m_pos];
        if (c == '{') {
            ++m_pos;
            if (!pushGroup())
                break;
            continue;
        }
        if (c == '}') {
            ++m_pos;
            if (m_groups.size() <= 2)
                break; // end of the document; whatever follows is ignored
            popGroup();
            continue;
        }
        if (c == '\\') {
            ++m_pos;
            if (m_pos >= size)
                break;
            const char d = data[m_pos];
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                const qsizetype start = m_pos;
                while (m_pos < size && m_pos - start < 32 &&
                       ((data[m_pos] >= 'a' && data[m_pos] <= 'z') || (data[m_pos] >= 'A' && data[m_pos] <= 'Z')))
                    ++m_pos;
                Token token;
                token.word = lookupWord(std::string_view(data + start, size_t(m_pos - start)));
                bool negative = false;
                if (m_pos < size && data[m_pos] == '-') {
                    negative = true;
                    ++m_pos;
                }
                qint64 value = 0;
                int digits = 0;
                while (m_pos < size && data[m_pos] >= '0' && data[m_pos] <= '9') {
                    if (digits < 10)
                        value = value * 10 + (data[m_pos] - '0');
                    ++digits;
                    ++m_pos;
                }
                token.hasParam = digits > 0;
                value = std::clamp<qint64>(negative ? -value : value, -2147483647, 2147483647);
                token.param = int(value);
                if (m_pos < size && data[m_pos] == ' ')
                    ++m_pos;
                if (token.word != W_u && token.word != W_bin)
                    flushBytes();
                controlWord(token);
                continue;
            }
            if (d == '\'') {
                const auto hexValue = [](char h) {
                    if (h >= '0' && h <= '9')
                        return h - '0';
                    if (h >= 'a' && h <= 'f')
                        return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F')
                        return h - 'A' + 10;
                    return -1;
                };
                ++m_pos;
                int value = 0;
                int taken = 0;
                while (taken < 2 && m_pos < size && hexValue(data[m_pos]) >= 0) {
                    value = value * 16 + hexValue(data[m_pos++]);
                    ++taken;
                }
                if (taken > 0) {
                    if (top().dest == Dest::Skip)
                        continue;
                    top().firstWord = false;
                    hexByte(static_cast<unsigned char>(value));
                }
                continue;
            }
            ++m_pos;
            if (d != '*' && d != '\\' && d != '{' && d != '}')
                flushBytes();
            controlSymbol(d);
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        // A run of plain text.
        const qsizetype start = m_pos;
        while (m_pos < size && data[m_pos] != '{' && data[m_pos] != '}' && data[m_pos] != '\\' && data[m_pos] != '\r' &&
               data[m_pos] != '\n')
            ++m_pos;
        top().firstWord = false;
        text(data + start, m_pos - start);
    }
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    flushBytes();
    // Close what a truncated document left open.
    while (m_groups.size() > 2)
        popGroup();
    for (qsizetype i = contexts.size() - 1; i >= 0; --i)
        finishContext(contexts[i], top().para);
    return true;
}

// ---------------------------------------------------------------- emitter

// Writes the parsed items of one context into a QTextDocument at a cursor.
class Emitter
{
public:
    Emitter(const Parser& parser, QTextCursor& cursor, QList<Bookmark>* bookmarks)
        : m_parser(parser), m_cursor(cursor), m_bookmarks(bookmarks)
    {
    }

    // `merge`: the first paragraph goes into the cursor's block; its format
    // replaces the block's only when `formatFirst`.
    void writeItems(const QList<Item>& items, bool formatFirst);
    void closeOpenBookmarks();

private:
    void paragraph(const Paragraph& p, bool& fresh, bool formatFresh);
    void table(const Table& t);
    QTextBlockFormat blockFormat(const ParaState& p) const;
    QTextList* listFor(const ParaState& p);

    const Parser& m_parser;
    QTextCursor& m_cursor;
    QList<Bookmark>* m_bookmarks;
    // Per list (\\ls number, or a \\pn style) its current QTextList per level.
    QHash<int, std::array<QTextList*, 9>> m_lists;
    QHash<QString, QList<qsizetype>> m_open; // started, not yet ended, by name
};

QTextBlockFormat Emitter::blockFormat(const ParaState& p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    const bool listed = p.ls > 0 || p.pnStyle >= 0;
    const int level = p.ls > 0 ? p.ilvl + 1 : p.pnLevel;
    int left = p.li;
    int first = p.fi;
    if (listed) {
        // The marker hangs in the list's own indent; word processors differ
        // in how far, so only a real first-line indent is kept.
        left = std::max(0, left - level * kListLevelTwips);
        first = std::max(0, first);
    }
    if (left)
        f.setLeftMargin(left / kTwipsPerPixel);
    if (first)
        f.setTextIndent(first / kTwipsPerPixel);
    if (p.ri)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.sb)
        f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa)
        f.setBottomMargin(p.sa / kTwipsPerPixel);
    if (p.sl != 0) {
        if (p.slMult && p.sl > 0)
            f.setLineHeight(p.sl / 2.4, QTextBlockFormat::ProportionalHeight);
        else if (p.sl < 0)
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    const auto& colors = m_parser.colors;
    if (p.background > 0 && p.background < colors.size() && colors.at(p.background).isValid())
        f.setBackground(colors.at(p.background));
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepTogether)
        f.setNonBreakableLines(true);
    if (p.protection)
        f.setProperty(ParagraphProtection, true);
    return f;
}

QTextList* Emitter::listFor(const ParaState& p)
{
    int key;
    int level;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix, suffix = u"."_s;
    if (p.ls > 0) {
        key = p.ls;
        level = p.ilvl;
        const QList<ListLevel> levels = m_parser.listsById.value(m_parser.listOfOverride.value(p.ls, -1));
        if (level < levels.size()) {
            const ListLevel& l = levels.at(level);
            if (l.nfc == 255)
                return nullptr; // a level without a marker: a plain paragraph
            style = styleOfNfc(l.nfc);
            // \leveltext: a length, then text with level placeholders (< 9).
            const QString& text = l.text;
            if (style == QTextListFormat::ListDisc && text.size() >= 2) {
                const char16_t bullet = text.at(1).unicode();
                if (bullet == u'o' || bullet == 0x25CB || bullet == 0x25E6 || bullet == 0xF06F)
                    style = QTextListFormat::ListCircle;
                else if (bullet == 0x25AA || bullet == 0x25A0 || bullet == 0xF0A7 || bullet == 0xF0A8 ||
                         bullet == 0xF06E)
                    style = QTextListFormat::ListSquare;
            } else if (style != QTextListFormat::ListDisc && !text.isEmpty()) {
                const qsizetype length = std::min<qsizetype>(text.at(0).unicode(), text.size() - 1);
                const QString body = text.mid(1, length);
                qsizetype firstHolder = -1, lastHolder = -1;
                for (qsizetype i = 0; i < body.size(); ++i) {
                    if (body.at(i).unicode() < 9) {
                        if (firstHolder < 0)
                            firstHolder = i;
                        lastHolder = i;
                    }
                }
                if (firstHolder >= 0) {
                    prefix = body.left(firstHolder);
                    suffix = body.mid(lastHolder + 1);
                }
            }
        }
    } else {
        key = kPnListKey - p.pnStyle;
        level = p.pnLevel - 1;
        style = styleOfNfc(p.pnStyle);
    }
    // A deeper level starts anew under each item of a higher one.
    level = std::clamp(level, 0, 8);
    std::array<QTextList*, 9>& levels = m_lists[key];
    for (int deeper = level + 1; deeper < 9; ++deeper)
        levels[size_t(deeper)] = nullptr;
    if (QTextList* list = levels[size_t(level)])
        return list;
    QTextListFormat format;
    format.setStyle(style);
    format.setIndent(level + 1);
    if (style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
        style != QTextListFormat::ListSquare) {
        format.setNumberPrefix(prefix);
        format.setNumberSuffix(suffix);
    }
    QTextList* list = m_cursor.createList(format);
    levels[size_t(level)] = list;
    return nullptr; // the cursor's block is in the new list already
}

void Emitter::paragraph(const Paragraph& p, bool& fresh, bool formatFresh)
{
    const QTextBlockFormat bf = blockFormat(p.props);
    if (fresh) {
        if (formatFresh)
            m_cursor.setBlockFormat(bf);
        fresh = false;
    } else {
        m_cursor.insertBlock(bf, QTextCharFormat());
    }
    if (p.props.ls > 0 || p.props.pnStyle >= 0) {
        if (QTextList* list = listFor(p.props))
            list->add(m_cursor.block());
    } else if (m_cursor.block().textList() && formatFresh) {
        m_cursor.block().textList()->remove(m_cursor.block());
    }
    if (p.props.ls <= 0 && p.props.pnStyle < 0) {
        // \pn lists end at the first paragraph outside them.
        for (const int pnStyle : {0, 1, 2, 3, 4, kNfcBullet})
            m_lists.remove(kPnListKey - pnStyle);
    }
    for (const Run& run : p.runs) {
        switch (run.kind) {
        case Run::Text:
            m_cursor.insertText(run.text, run.format);
            break;
        case Run::Picture: {
            const QTextImageFormat image = pictureFormat(*m_cursor.document(), run.picture, run.pictureTwips);
            if (image.isValid() && !image.name().isEmpty()) {
                QTextImageFormat merged = image;
                merged.merge(run.format);
                merged.merge(image);
                m_cursor.insertImage(merged);
            }
            break;
        }
        case Run::BookmarkStart:
            if (m_bookmarks) {
                m_bookmarks->append({run.text, m_cursor.position(), -1});
                m_open[run.text].append(m_bookmarks->size() - 1);
            }
            break;
        case Run::BookmarkEnd:
            if (m_bookmarks) {
                const auto open = m_open.find(run.text);
                if (open != m_open.end() && !open->isEmpty()) {
                    Bookmark& b = (*m_bookmarks)[open->takeFirst()];
                    b.end = std::max(b.start, m_cursor.position());
                }
            }
            break;
        }
    }
}

void Emitter::closeOpenBookmarks()
{
    if (!m_bookmarks)
        return;
    for (const QList<qsizetype>& open : std::as_const(m_open)) {
        for (const qsizetype i : open)
            (*m_bookmarks)[i].end = (*m_bookmarks)[i].start;
    }
    m_open.clear();
}

void Emitter::table(const Table& t)
{
    // The column grid: every cell edge of every row.
    QList<int> edges;
    for (const Row& row : t.rows) {
        int last = row.def.left;
        for (const CellDef& d : row.def.cells) {
            last = std::max(last + 15, d.right);
            edges.append(last);
        }
        // Cells without a definition get one of a default width.
        for (qsizetype i = row.def.cells.size(); i < row.cells.size(); ++i) {
            last += 1440;
            edges.append(last);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() > 63)
        edges.resize(63); // more columns than any report needs
    const int columns = std::max<int>(1, int(edges.size()));
    const int rows = int(t.rows.size());
    const int left = t.rows.isEmpty() ? 0 : std::min(t.rows.first().def.left, edges.value(0, 0) - 15);

    struct Placed
    {
        int row, column, span;
        const Cell* cell;
        CellDef def;
    };
    QList<Placed> placed;
    for (int r = 0; r < rows; ++r) {
        const Row& row = t.rows.at(r);
        int column = 0;
        int last = row.def.left;
        for (qsizetype i = 0; i < row.cells.size() && column < columns; ++i) {
            CellDef def = i < row.def.cells.size() ? row.def.cells.at(i) : CellDef{};
            int right = i < row.def.cells.size() ? std::max(last + 15, def.right) : last + 1440;
            last = right;
            qsizetype end = std::lower_bound(edges.begin(), edges.end(), right) - edges.begin();
            end = std::clamp<qsizetype>(end, column, columns - 1);
            int span = int(end) - column + 1;
            if (def.hmerged && !placed.isEmpty() && placed.last().row == r) {
                placed.last().span += span;
                column += span;
                continue;
            }
            placed.append({r, column, span, &row.cells.at(i), def});
            column += span;
        }
    }

    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(t.rows.isEmpty() ? 0 : t.rows.first().def.gap / kTwipsPerPixel);
    QList<QTextLength> widths;
    int previous = left;
    for (const int edge : std::as_const(edges)) {
        widths.append(QTextLength(QTextLength::FixedLength, std::max(1, edge - previous) / kTwipsPerPixel));
        previous = edge;
    }
    tf.setColumnWidthConstraints(widths);
    if (!t.rows.isEmpty()) {
        const int align = t.rows.first().def.align;
        tf.setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    }
    // Every line is a cell border, as in RTF; the table's own border would
    // frame all cells regardless of them.
    tf.setBorder(0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);

    QTextTable* table = m_cursor.insertTable(rows, columns, tf);

    // Vertical merges: a first cell takes the continuing cells below it.
    QHash<QPair<int, int>, qsizetype> at;
    for (qsizetype i = 0; i < placed.size(); ++i)
        at.insert({placed.at(i).row, placed.at(i).column}, i);
    for (const Placed& p : std::as_const(placed)) {
        int rowSpan = 1;
        if (p.def.vmerge == 1) {
            for (int r = p.row + 1; r < rows; ++r) {
                const qsizetype below = at.value({r, p.column}, -1);
                if (below < 0 || placed.at(below).def.vmerge != 2)
                    break;
                ++rowSpan;
            }
        }
        if (p.def.vmerge == 2)
            continue;
        if (rowSpan > 1 || p.span > 1)
            table->mergeCells(p.row, p.column, rowSpan, p.span);
    }

    const auto& colors = m_parser.colors;
    const auto color = [&](int index) {
        return index > 0 && index < colors.size() && colors.at(index).isValid() ? colors.at(index) : QColor(Qt::black);
    };
    for (const Placed& p : std::as_const(placed)) {
        if (p.def.vmerge == 2)
            continue;
        QTextTableCell cell = table->cellAt(p.row, p.column);
        if (!cell.isValid() || cell.row() != p.row || cell.column() != p.column)
            continue;
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        const auto setBorder = [&](int side, auto setWidth, auto setStyle, auto setBrush) {
            const int width = p.def.border[size_t(side)];
            (cf.*setWidth)(width > 0 ? width / kTwipsPerPixel : 0);
            (cf.*setStyle)(width > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
            if (width > 0)
                (cf.*setBrush)(color(p.def.borderColor[size_t(side)]));
        };
        setBorder(0, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle,
                  &QTextTableCellFormat::setTopBorderBrush);
        setBorder(1, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle,
                  &QTextTableCellFormat::setLeftBorderBrush);
        setBorder(2, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle,
                  &QTextTableCellFormat::setBottomBorderBrush);
        setBorder(3, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle,
                  &QTextTableCellFormat::setRightBorderBrush);
        if (p.def.background > 0 && p.def.background < colors.size() && colors.at(p.def.background).isValid())
            cf.setBackground(colors.at(p.def.background));
        if (p.def.valign == 1)
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (p.def.valign == 2)
            cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        cell.setFormat(cf);

        m_cursor = cell.firstCursorPosition();
        bool fresh = true;
        for (const Paragraph& para : p.cell->paragraphs)
            paragraph(para, fresh, true);
    }
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextCharacter);
}

void Emitter::writeItems(const QList<Item>& items, bool formatFirst)
{
    bool fresh = true;
    bool formatFresh = formatFirst;
    for (const Item& item : items) {
        if (const auto* p = std::get_if<Paragraph>(&item)) {
            paragraph(*p, fresh, formatFresh);
        } else {
            table(std::get<Table>(item));
            fresh = true; // the paragraph after a table already exists
        }
        formatFresh = true;
    }
}

bool parseRtf(Parser& parser, QString* error)
{
    if (!parser.parse(error))
        return false;
    return true;
}

void fillDocument(const Parser& parser, const Context& ctx, QTextDocument& document, QList<Bookmark>* bookmarks)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    // Cleared inside the edit block, the document reports one change from
    // nothing to everything, which its layout then does lazily, as after
    // QTextDocument::setHtml().
    cursor.beginEditBlock();
    document.clear();
    Emitter emitter(parser, cursor, bookmarks);
    emitter.writeItems(ctx.items, true);
    emitter.closeOpenBookmarks();
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

} // namespace

bool readRtf(const QByteArray& data, RichTextDocument& document, QString* error, const RtfLimits& limits)
{
    document.clear();
    Parser parser(data, limits);
    if (!parseRtf(parser, error))
        return false;
    document.page = parser.page;
    for (const Context& ctx : std::as_const(parser.contexts)) {
        TextBlock& block = ctx.kind == BlockKind::Body ? document.body() : document.addBlock(ctx.kind);
        const bool track = block.trackBookmarks;
        block.trackBookmarks = false;
        block.bookmarks.clear();
        fillDocument(parser, ctx, *block.document, &block.bookmarks);
        block.trackBookmarks = track;
    }
    return true;
}

bool readRtf(const QByteArray& data, QTextDocument& document, QString* error, const RtfLimits& limits)
{
    Parser parser(data, limits);
    if (!parseRtf(parser, error)) {
        document.clear();
        return false;
    }
    fillDocument(parser, parser.contexts.first(), document, nullptr);
    return true;
}

bool insertRtf(const QByteArray& data, QTextCursor& cursor, QList<Bookmark>* bookmarks, QString* error,
               const RtfLimits& limits)
{
    if (cursor.isNull())
        return false;
    Parser parser(data, limits);
    if (!parseRtf(parser, error))
        return false;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    // The first paragraph takes over the block's format only when it fills
    // an empty paragraph.
    const bool formatFirst = cursor.block().length() <= 1;
    QTextCursor work = cursor;
    Emitter emitter(parser, work, bookmarks);
    emitter.writeItems(parser.contexts.first().items, formatFirst);
    emitter.closeOpenBookmarks();
    registerPictures(*cursor.document());
    cursor.endEditBlock();
    const int end = work.position();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return true;
}

} // namespace richtext
