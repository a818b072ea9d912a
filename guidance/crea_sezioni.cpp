#include "guidance/crea_sezioni.h"

#include <algorithm>

#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

bool contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// The part of a width text before "$".
std::string_view beforeDollar(std::string_view text)
{
    const std::size_t p = text.find('$');
    return p == std::string_view::npos ? text : text.substr(0, p);
}

std::string withoutFT(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != 'F' && c != 'f' && c != 'T' && c != 't')
            out.push_back(c);
    return out;
}

std::string join(const std::vector<std::string>& parts, char sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.push_back(sep);
        out += parts[i];
    }
    return out;
}

// Offsets in strip texts: "%12.3f" trimmed, "." whatever the locale.
std::string offsetText(double v)
{
    return platform::formatFixed(v, 3);
}

std::string code(char side, int k)
{
    return std::string(1, side) + std::to_string(k);
}

bool tokenOn(const std::vector<std::string_view>& tokens, std::string_view c)
{
    return std::find(tokens.begin(), tokens.end(), c) != tokens.end();
}

// The "#"-separated text without the tokens equal to `c`; the other tokens
// (empty ones too) stay as they are.
std::string removeToken(std::string_view text, std::string_view c)
{
    std::string out;
    bool first = true;
    for (std::string_view t : SplitFields(text, "#")) {
        if (t == c)
            continue;
        if (!first)
            out.push_back('#');
        out += t;
        first = false;
    }
    return out;
}

// One treated strip being built.
struct OpenStrip {
    bool open = false;
    double start = 0.0;
    int count = 0;
    std::vector<std::string> codes;
};

void closeStrip(TSezioni& t, OpenStrip& s, double end)
{
    t.LargTotAttiva += end - s.start;
    if (!t.TrattStr.empty())
        t.TrattStr.push_back('#');
    t.TrattStr += offsetText(s.start) + ";" + offsetText(end);
    TDenti d;
    d.PrgIniz = s.start;
    d.PrgFine = end;
    d.Lung = end - s.start;
    d.SezTot = s.count;
    d.SezCod = join(s.codes, '#');
    t.LargLstDenti.push_back(std::move(d));
    s = OpenStrip{};
}

void stripStep(TSezioni& t, OpenStrip& s, bool on, const std::string& c, double edge)
{
    if (on && !s.open) {
        s.open = true;
        s.start = edge;
        s.count = 1;
        s.codes = {c};
    } else if (on) {
        ++s.count;
        s.codes.push_back(c);
    } else if (s.open) {
        closeStrip(t, s, edge);
    }
}

} // namespace

TSezioni TSezioni::Da(const TDatiAttrezzo& tool)
{
    TSezioni s;
    s.LargMax = tool.LargMax;
    s.LargSezStr = tool.LargSezStr;
    s.SezioniMax = tool.SezioniMax;
    s.SezioniMin = tool.SezioniMin;
    s.SezPrimaPass = tool.SezPrimaPass;
    s.SezAttiveStr = tool.SezAttiveStr;
    s.TrattStr = tool.TrattStr;
    s.LargTotAttiva = tool.LargTotAttiva;
    s.LargLstDenti = tool.LargLstDenti;
    return s;
}

void TSezioni::CopiaIn(TDatiAttrezzo& tool) const
{
    tool.LargMax = LargMax;
    tool.LargSezStr = LargSezStr;
    tool.SezioniMax = SezioniMax;
    tool.SezioniMin = SezioniMin;
    tool.SezPrimaPass = SezPrimaPass;
    tool.SezAttiveStr = SezAttiveStr;
    tool.TrattStr = TrattStr;
    tool.LargTotAttiva = LargTotAttiva;
    tool.LargLstDenti = LargLstDenti;
}

namespace {

bool withSection(std::string_view larghezze)
{
    return contains(larghezze, "#") || contains(larghezze, "T");
}

int typeSection(std::string_view larghezze)
{
    if (!withSection(larghezze))
        return 0;
    return contains(larghezze, "F") ? 1 : 2;
}

} // namespace

bool ToolWithSection(const TSezioni& tool)
{
    return withSection(tool.LargSezStr);
}

bool ToolWithSection(const TDatiAttrezzo& tool)
{
    return withSection(tool.LargSezStr);
}

int ToolTypeSection(const TSezioni& tool)
{
    return typeSection(tool.LargSezStr);
}

int ToolTypeSection(const TDatiAttrezzo& tool)
{
    return typeSection(tool.LargSezStr);
}

int ToolTypeSection_Str(std::string_view testo)
{
    if (contains(testo, "T"))
        return 2;
    if (!contains(testo, "#"))
        return 0;
    if (contains(testo, "F"))
        return 1;
    return 2;
}

int ToolNumSection_Str(std::string_view testo)
{
    if (contains(testo, "T"))
        return 2;
    if (!contains(testo, "#"))
        return 0;
    const std::string_view part = beforeDollar(testo);
    const int k = NumToken(part, "#");
    return contains(part, "F") ? 2 * k + 1 : 2 * k + 2;
}

double ToolDimSection(std::string_view testo, int posizione)
{
    return FVal(withoutFT(Token(beforeDollar(testo), posizione, "#")));
}

std::string SectionsToString(int sezioni, double larghezza)
{
    std::string out;
    if (sezioni > 2 && sezioni % 2 == 1) {
        out = "F" + platform::formatFixed(larghezza / 2.0, 2);
    } else {
        if (sezioni == 2)
            out = "T";
        out += platform::formatFixed(larghezza, 2);
    }
    for (int i = 0; i < (sezioni - 1) / 2; ++i)
        out += "#" + platform::formatFixed(larghezza, 2);
    return out;
}

int NumeroSezioniTotali(const StatoUgelli& ugelli, std::int32_t Sections)
{
    if (ugelli.ModalitaUgelli())
        return ugelli.NumeroUgelli * std::max(1, ugelli.UgelliPerNodo);
    return Sections;
}

void ToolExtensionPre(TSezioni& tool, const StatoUgelli& ugelli, const TDatiAttrezzo* corrente)
{
    if (ugelli.ModalitaUgelli()) {
        const int perNodo = std::max(1, ugelli.UgelliPerNodo);
        tool.LargMax = ugelli.NumeroUgelli * ugelli.DistanzaUgelli;
        tool.LargSezStr = SectionsToString(ugelli.NumeroUgelli * perNodo, ugelli.DistanzaUgelli / perNodo);
        return;
    }
    if (corrente == nullptr)
        return;
    tool.LargMax = corrente->LargMax;
    tool.LargSezStr = corrente->LargSezStr;
}

void ToolExtensionPre(TDatiAttrezzo& tool, const StatoUgelli& ugelli, const TDatiAttrezzo* corrente)
{
    TSezioni s = TSezioni::Da(tool);
    ToolExtensionPre(s, ugelli, corrente);
    s.CopiaIn(tool);
}

void ToolExtensionCheck(TSezioni& t)
{
    if (ToolTypeSection_Str(t.LargSezStr) != 0) {
        const bool odd = ToolTypeSection(t) == 1;
        const bool two = contains(t.LargSezStr, "T");
        // The "$" tail is ignored by every reader of the widths, so it is
        // left out here too.
        const std::string clean = withoutFT(beforeDollar(t.LargSezStr));
        std::vector<std::string> kept;
        double sum = 0.0;
        for (std::string_view field : SplitFields(clean, "#")) {
            const double w = FVal(field);
            if (w > 0.0) {
                kept.push_back(TRIMALL(field));
                sum += w;
            }
        }
        std::string text;
        if (two && kept.size() <= 1)
            text = "T";
        if (odd)
            text += "F";
        t.LargSezStr = text + join(kept, '#');
        t.SezioniMax = static_cast<std::int32_t>(kept.size());
        t.LargMax = 2.0 * sum;

        if (contains(t.SezAttiveStr, "<ALL>"))
            t.SezAttiveStr = ToolLargStrAttivaAllSez(t.SezioniMax, odd);
        if (contains(t.SezAttiveStr, "<LEFT>"))
            t.SezAttiveStr = ToolLargStrAttivaSezL(t.SezioniMax, odd);
        if (contains(t.SezAttiveStr, "<RIGHT>"))
            t.SezAttiveStr = ToolLargStrAttivaSezR(t.SezioniMax, odd);
        if (two)
            return;
    }
    if (ToolTypeSection_Str(t.LargSezStr) == 0) {
        t.SezioniMax = 1;
        if (!t.SezAttiveStr.empty())
            t.SezAttiveStr = "L0#R0";
        const std::string trimmed = TRIMALL(t.LargSezStr);
        if (!trimmed.empty()) {
            if (contains(trimmed, ";")) {
                t.LargMax = FVal(Token(trimmed, 2, ";")) - FVal(Token(trimmed, 1, ";"));
            } else {
                const double v = FVal(trimmed);
                if (v > 0.0)
                    t.LargMax = v;
            }
        }
    }
}

void ToolExtensionCheck(TDatiAttrezzo& tool)
{
    TSezioni s = TSezioni::Da(tool);
    ToolExtensionCheck(s);
    s.CopiaIn(tool);
}

void ToolExtensionCalc(TSezioni& t)
{
    ToolExtensionCheck(t);
    t.LargLstDenti.clear();

    if (ToolTypeSection_Str(t.LargSezStr) == 0) {
        t.SezioniMax = 1;
        t.SezioniMin = 1;
        t.LargTotAttiva = t.LargMax;
        if (!t.SezAttiveStr.empty()) {
            const double half = t.LargMax / 2.0;
            t.LargSezStr = offsetText(-half) + ";" + offsetText(half);
            t.LargLstDenti.push_back(TDenti{-half, half, t.LargMax, 2.0, "L0#R0"});
        } else {
            t.LargSezStr.clear();
        }
        t.TrattStr = t.LargSezStr;
        return;
    }

    const bool odd = contains(t.LargSezStr, "F");
    const int n = std::max(0, t.SezioniMax);
    std::vector<double> edge(static_cast<std::size_t>(n), 0.0); // E(k): outer edge of section k
    double acc = 0.0;
    for (int k = 0; k < n; ++k) {
        acc += ToolDimSection(t.LargSezStr, k + 1);
        edge[static_cast<std::size_t>(k)] = acc;
    }
    auto E = [&](int k) { return k < 0 ? 0.0 : edge[static_cast<std::size_t>(k)]; };

    t.TrattStr.clear();
    t.LargTotAttiva = 0.0;
    OpenStrip strip;

    {
        const std::vector<std::string_view> on = SplitFields(t.SezAttiveStr, "#");
        for (int k = n - 1; k >= 0; --k) {
            const std::string c = code('L', k);
            stripStep(t, strip, tokenOn(on, c), c, -E(k));
        }
    }
    {
        const std::vector<std::string_view> on = SplitFields(t.SezAttiveStr, "#");
        if (odd && !tokenOn(on, "L0") && tokenOn(on, "R0"))
            t.SezAttiveStr = ToolLargDisattivaSez(t.SezAttiveStr, "R0", odd);
    }
    const std::vector<std::string_view> on = SplitFields(t.SezAttiveStr, "#");
    for (int k = 0; k < n; ++k) {
        // On an odd boom the centre section continues the strip of "L0".
        const bool centre = odd && k == 0;
        const bool isOn = tokenOn(on, centre ? "L0" : code('R', k));
        stripStep(t, strip, isOn, code('R', k), E(k - 1));
    }
    if (strip.open)
        closeStrip(t, strip, E(n - 1));
}

void ToolExtensionCalc(TDatiAttrezzo& tool)
{
    TSezioni s = TSezioni::Da(tool);
    ToolExtensionCalc(s);
    s.CopiaIn(tool);
}

std::string ToolLargStrAttivaAllSez(int sezioniPerLato, bool dispari)
{
    std::vector<std::string> codes;
    for (int k = sezioniPerLato - 1; k >= 0; --k)
        codes.push_back(code('L', k));
    for (int k = dispari ? 1 : 0; k < sezioniPerLato; ++k)
        codes.push_back(code('R', k));
    return join(codes, '#');
}

std::string ToolLargStrDisattivaAllSez()
{
    return {};
}

std::string ToolLargStrAttivaSezL(int sezioniPerLato, bool /*dispari*/)
{
    std::vector<std::string> codes;
    for (int k = sezioniPerLato - 1; k >= 0; --k)
        codes.push_back(code('L', k));
    return join(codes, '#');
}

std::string ToolLargStrAttivaSezR(int sezioniPerLato, bool dispari)
{
    std::vector<std::string> codes;
    if (dispari)
        codes.push_back("L0");
    for (int k = dispari ? 1 : 0; k < sezioniPerLato; ++k)
        codes.push_back(code('R', k));
    return join(codes, '#');
}

std::string ToolLargDisattivaSez(std::string_view attive, std::string_view codice, bool dispari)
{
    std::string s = removeToken(attive, codice);
    if (dispari && codice == "L0")
        s = removeToken(s, "R0");
    if (dispari && codice == "R0")
        s = removeToken(s, "L0");
    return ToolLargCheckSez(s);
}

std::string ToolLargAttivaSez(std::string_view attive, std::string_view codice, bool dispari)
{
    const std::string_view c = (dispari && codice == "R0") ? std::string_view("L0") : codice;
    std::string s = removeToken(attive, c);
    if (!s.empty())
        s.push_back('#');
    s += c;
    return ToolLargCheckSez(s);
}

std::string ToolLargCheckSez(std::string_view testo)
{
    std::string s(testo);
    for (int pass = 0; pass < 2; ++pass) {
        std::string out;
        out.reserve(s.size());
        int replaced = 0;
        std::size_t i = 0;
        while (i < s.size()) {
            if (replaced < 10 && i + 1 < s.size() && s[i] == '#' && s[i + 1] == '#') {
                out.push_back('#');
                i += 2;
                ++replaced;
            } else {
                out.push_back(s[i]);
                ++i;
            }
        }
        s = std::move(out);
    }
    if (!s.empty() && s.front() == '#')
        s.erase(0, 1);
    if (!s.empty() && s.back() == '#')
        s.pop_back();
    return s;
}

int ToolLargDentiNum(std::string_view tratt, std::string_view larghezze)
{
    if (larghezze.empty())
        return 1;
    if (tratt.empty())
        return 0;
    return NumToken(tratt, "#") + 1;
}

bool ToolLarg1Dente(std::string_view tratt, std::string_view /*larghezze*/, int n, double& inizio, double& fine)
{
    inizio = 0.0;
    fine = 0.0;
    if (tratt.empty())
        return true;
    const std::string pair = Token(tratt, n, "#");
    inizio = FVal(Token(pair, 1, ";"));
    fine = FVal(Token(pair, 2, ";"));
    return true;
}

std::vector<std::string> SezioniListaLarghezze(double LargMax, std::string_view LargSezStr)
{
    const bool plain = !contains(LargSezStr, "T") && !contains(LargSezStr, "#");
    const bool even = contains(LargSezStr, "T") || (!contains(LargSezStr, "F") && contains(LargSezStr, "#"));
    std::string clean;
    for (char c : beforeDollar(LargSezStr))
        if (c != 'T' && c != 'F')
            clean.push_back(c);
    std::vector<double> w;
    for (std::string_view f : SplitFields(clean, "#"))
        w.push_back(FVal(f));
    const int n = static_cast<int>(w.size());
    const int innermost = even ? 1 : 2; // 1-based position where the walks turn
    auto width = [&](int pos) { return w[static_cast<std::size_t>(pos - 1)]; };

    std::vector<std::string> edges;
    double at = -LargMax / 2.0;
    edges.push_back(platform::formatFixed(at, 3));
    for (int pos = n; pos >= innermost; --pos) {
        at += width(pos);
        edges.push_back(platform::formatFixed(at, 3));
    }
    if (!even) {
        at += plain ? LargMax : 2.0 * (n > 0 ? width(1) : 0.0);
        edges.push_back(platform::formatFixed(at, 3));
    }
    for (int pos = innermost; pos <= n; ++pos) {
        at += width(pos);
        edges.push_back(platform::formatFixed(at, 3));
    }
    return edges;
}

SezioniPubblicate::SezioniPubblicate() : stato_(std::make_shared<const TSezioni>()) {}

void SezioniPubblicate::Pubblica(TSezioni nuove)
{
    std::lock_guard lock(writers_);
    stato_.store(std::make_shared<const TSezioni>(std::move(nuove)));
}

std::shared_ptr<const TSezioni> SezioniPubblicate::Modifica(const std::function<void(TSezioni&)>& modifica)
{
    std::lock_guard lock(writers_);
    auto attuale = stato_.load();
    auto nuovo = std::make_shared<TSezioni>(attuale ? *attuale : TSezioni{});
    modifica(*nuovo);
    std::shared_ptr<const TSezioni> pubblicato = std::move(nuovo);
    stato_.store(pubblicato);
    return pubblicato;
}

SezioniPubblicate& sezioniLavoro()
{
    static SezioniPubblicate istanza;
    return istanza;
}

} // namespace velkor
