#include "core/funzioni_varie.h"

#include <chrono>
#include <mutex>
#include <random>

#include "core/utf8_chars.h"

namespace velkor {

void Scambia(double& a, double& b) noexcept { std::swap(a, b); }

// ---------------------------------------------------------------------------
// Services registered by the window shell

namespace {

std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<BusyCursorService>& busyCursorSlot() {
    static std::shared_ptr<BusyCursorService> service;
    return service;
}

std::shared_ptr<MessageBoxService>& messageBoxSlot() {
    static std::shared_ptr<MessageBoxService> service;
    return service;
}

template <class T>
std::shared_ptr<T> current(std::shared_ptr<T>& slot) {
    std::lock_guard lock(servicesMutex());
    return slot;
}

} // namespace

void setBusyCursorService(std::shared_ptr<BusyCursorService> service) {
    std::lock_guard lock(servicesMutex());
    busyCursorSlot() = std::move(service);
}

void setMessageBoxService(std::shared_ptr<MessageBoxService> service) {
    std::lock_guard lock(servicesMutex());
    messageBoxSlot() = std::move(service);
}

BusyCursorGuard::BusyCursorGuard() : service_(current(busyCursorSlot())) {
    if (!service_) {
        return;
    }
    try {
        service_->begin();
        begun_ = true;
    } catch (...) {
        // No hourglass then; the work goes on.
    }
}

BusyCursorGuard::~BusyCursorGuard() {
    if (!begun_) {
        return;
    }
    try {
        service_->end();
    } catch (...) {
        // A destructor must not throw; the cursor is the shell's to mend.
    }
}

int Scelta2(std::string_view message, unsigned flags, std::string_view windowTitle) {
    const auto service = current(messageBoxSlot());
    if (!service) {
        return msgbox::kNoAnswer;
    }
    std::string caption = "Messagge ";
    caption += windowTitle;
    try {
        return service->show(caption, std::string(message), flags);
    } catch (...) {
        return msgbox::kNoAnswer;
    }
}

// ---------------------------------------------------------------------------
// Scrambler
//
// Scrambled form: "~VK~", the base digit b (1..8), "_", every character
// shifted, "~~". Digits 0..9 move by kDigitOffset - b and land on "a".."q";
// every other character moves by kOtherOffset - b and lands from U+00E0 up.
// So a scrambled character below kThreshold was a digit, any other was not.
// Shifts are counted over the Unicode scalar values (the surrogates are
// stepped over), so a shifted character is always a valid one; the first 32
// code points, the C0 controls, land on Latin letters, so no control
// character, "=", ";" or line break ever appears in the form.

namespace {

constexpr std::string_view kOpening = "~VK~";
constexpr std::string_view kClosing = "~~";
constexpr char32_t kDigitOffset = 0x39;  // '0' - 8 + 0x39 = 'a', '9' - 1 + 0x39 = 'q'
constexpr char32_t kOtherOffset = 0xE8;  // U+0000 - 8 + 0xE8 = U+00E0
constexpr char32_t kThreshold = 0xE0;
constexpr int kMinBase = 1;
constexpr int kMaxBase = 8;

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateCount = 0x800;
// Index of U+10FFFF once the surrogates are stepped over.
constexpr char32_t kLastIndex = 0x10FFFF - kSurrogateCount;

char32_t indexOf(char32_t c) { return c < kSurrogateFirst ? c : c - kSurrogateCount; }
char32_t codePointOf(char32_t index) {
    return index < kSurrogateFirst ? index : index + kSurrogateCount;
}

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

int randomBase() {
    // One generator per thread: the scrambler may be called from any thread.
    thread_local std::mt19937 generator = [] {
        try {
            std::random_device device;
            return std::mt19937(device());
        } catch (...) {
            return std::mt19937(static_cast<std::mt19937::result_type>(
                std::chrono::steady_clock::now().time_since_epoch().count()));
        }
    }();
    std::uniform_int_distribution<int> pick(kMinBase, kMaxBase);
    return pick(generator);
}

std::string unscramble(std::string_view text) {
    // "~VK~" b "_" ... "~~"
    if (text.substr(0, kOpening.size()) != kOpening) {
        return {};
    }
    const std::size_t headerSize = kOpening.size() + 2;
    if (text.size() < headerSize + kClosing.size() ||
        text.substr(text.size() - kClosing.size()) != kClosing || text[kOpening.size() + 1] != '_') {
        return {};
    }
    const char baseDigit = text[kOpening.size()];
    if (baseDigit < '0' + kMinBase || baseDigit > '0' + kMaxBase) {
        return {};
    }
    const auto base = static_cast<char32_t>(baseDigit - '0');
    const auto body =
        utf8::decode(text.substr(headerSize, text.size() - headerSize - kClosing.size()));
    if (!body) {
        return {};
    }
    std::string out;
    out.reserve(body->size());
    for (const char32_t scrambled : *body) {
        char32_t original = 0;
        if (scrambled < kThreshold) {
            if (scrambled + base < kDigitOffset) {
                return {};
            }
            original = scrambled + base - kDigitOffset;
            if (!isAsciiDigit(original)) {
                return {};
            }
        } else {
            const char32_t shift = kOtherOffset - base;
            const char32_t index = indexOf(scrambled);
            if (index < shift) {
                return {};
            }
            original = codePointOf(index - shift);
            if (isAsciiDigit(original)) {
                return {}; // a digit never takes this road
            }
        }
        utf8::append(out, original);
    }
    return out;
}

} // namespace

std::string scrambleWithBase(std::string_view text, int base) {
    if (base < kMinBase || base > kMaxBase) {
        return {};
    }
    const auto characters = utf8::decode(text);
    if (!characters) {
        return {};
    }
    const auto b = static_cast<char32_t>(base);
    std::string out(kOpening);
    out.push_back(static_cast<char>('0' + base));
    out.push_back('_');
    for (const char32_t c : *characters) {
        if (isAsciiDigit(c)) {
            out.push_back(static_cast<char>(c + kDigitOffset - b));
            continue;
        }
        // Refused whatever the base, so that the same text always scrambles.
        const char32_t index = indexOf(c);
        if (index > kLastIndex - (kOtherOffset - kMinBase)) {
            return {};
        }
        utf8::append(out, codePointOf(index + kOtherOffset - b));
    }
    out += kClosing;
    return out;
}

std::string Crypta(std::string_view text, int mode) {
    switch (mode) {
    case 1: return scrambleWithBase(text, randomBase());
    case 0: return unscramble(text);
    default: return {};
    }
}

} // namespace velkor
