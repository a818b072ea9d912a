// General helpers: a conditional selector, least and greatest of a list,
// creation and release of windows, release of owned lists, the reversible
// scrambler for values kept in settings files, and the system message box.
//
// The core knows nothing of the window system. The message box and the busy
// (hourglass) cursor are services that the window shell registers at start;
// until it does, Scelta2 answers kNoAnswer and the cursor does nothing, so
// the engine and its tests run without a display.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velkor {

// ---------------------------------------------------------------------------
// Selectors

// A copy of whenTrue when the condition holds, else of whenFalse. Both values
// are evaluated by the caller, as with any function call. Two kinds meet in
// their common type (an int and a double give a double, texts of two kinds a
// std::string when one of them is).
template <class A, class B>
std::common_type_t<std::decay_t<const A&>, std::decay_t<const B&>> IIF(bool condition, const A& whenTrue, const B& whenFalse) {
    if (condition) {
        return whenTrue;
    }
    return whenFalse;
}

// The least (Minimo) or greatest (Massimo) of a list of values of one type
// (numbers or texts, compared with <); of equal values the first is kept,
// which shows for 0.0 and -0.0. A list must not be empty: an empty one is a
// caller's mistake and gives a default-constructed value. A NaN never
// replaces the value kept so far (and is kept when it comes first).
template <class T>
T Minimo(std::span<const T> values) {
    if (values.empty()) {
        return T{};
    }
    const T* best = &values.front();
    for (const T& v : values) {
        if (v < *best) {
            best = &v;
        }
    }
    return *best;
}

template <class T>
T Massimo(std::span<const T> values) {
    if (values.empty()) {
        return T{};
    }
    const T* best = &values.front();
    for (const T& v : values) {
        if (*best < v) {
            best = &v;
        }
    }
    return *best;
}

template <class T>
T Minimo(std::initializer_list<T> values) {
    return Minimo(std::span<const T>(values.begin(), values.size()));
}

template <class T>
T Massimo(std::initializer_list<T> values) {
    return Massimo(std::span<const T>(values.begin(), values.size()));
}

template <class T>
T Minimo(const std::vector<T>& values) {
    return Minimo(std::span<const T>(values));
}

template <class T>
T Massimo(const std::vector<T>& values) {
    return Massimo(std::span<const T>(values));
}

// Exchanges two doubles.
void Scambia(double& a, double& b) noexcept;

// ---------------------------------------------------------------------------
// Owned lists

// Releases every item of an owned list from the last to the first and leaves
// the list empty. Each item's destructor runs, so whatever it owns is freed
// with it.
template <class T>
void DeallocaLista(std::vector<std::unique_ptr<T>>& list) {
    while (!list.empty()) {
        list.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Busy cursor

// The hourglass cursor, shown by the window shell.
class BusyCursorService {
public:
    virtual ~BusyCursorService() = default;
    virtual void begin() = 0; // show the hourglass
    virtual void end() = 0;   // put back the cursor that was there before
};

// Registers the shell's cursor (nullptr removes it). Thread-safe; the service
// stays alive while a guard still uses it.
void setBusyCursorService(std::shared_ptr<BusyCursorService> service);

// Shows the hourglass for the guard's lifetime. Does nothing when no service
// is registered; a service that throws is ignored (a cursor is never worth a
// failure).
class BusyCursorGuard {
public:
    BusyCursorGuard();
    ~BusyCursorGuard();
    BusyCursorGuard(const BusyCursorGuard&) = delete;
    BusyCursorGuard& operator=(const BusyCursorGuard&) = delete;

private:
    std::shared_ptr<BusyCursorService> service_;
    bool begun_ = false;
};

// ---------------------------------------------------------------------------
// Windows

// With the hourglass shown: creates a window of class T into `form` when
// `form` is empty (an existing window is kept). False when the creation
// throws; `form` then stays empty. The cursor is put back in any case.
template <class T, class... Args>
bool CreaFinestra(std::unique_ptr<T>& form, Args&&... args) {
    try {
        BusyCursorGuard busy;
        if (!form) {
            form = std::make_unique<T>(std::forward<Args>(args)...);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// With the hourglass shown: when `form` holds a window, the window is freed
// and `form` emptied. An empty `form` is left alone (true). False when the
// release fails.
template <class T>
bool DistruggiFinestra(std::unique_ptr<T>& form) {
    try {
        BusyCursorGuard busy;
        form.reset();
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Scrambler

// Crypta(text, 1) scrambles a text so that it cannot be read at a glance in
// a settings file; Crypta(text, 0) gives it back. Any other mode gives an
// empty text, and so does unscrambling a text that is not in the scrambled
// form. This only hides a value from a casual look: anybody can undo it, so
// it must never be relied on to keep a secret.
//
// Every text of valid UTF-8 comes back exactly, except texts holding one of
// the last 231 code points of plane 16 (private use, U+10FF19 and up), which
// cannot be shifted: scrambling those, or invalid UTF-8, gives an empty text.
// The scrambled form holds no control character, no "=", ";" or line break;
// it is ASCII only for a text of digits (every other character becomes one
// from U+00E0 up), so it survives only in a file written in a Unicode
// encoding.
std::string Crypta(std::string_view text, int mode);

// The scrambled form with a chosen base (1..8) instead of a random one; the
// same as Crypta(text, 1) otherwise. Empty for a base out of range. For tests
// and for anyone who needs a repeatable form.
std::string scrambleWithBase(std::string_view text, int base);

// ---------------------------------------------------------------------------
// Message box

// Button and icon flags and answers of the system message box (the values of
// the window system the program was first written for, kept so that stored
// and translated code reads the same).
namespace msgbox {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNoCancel = 0x3;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;

inline constexpr int kNoAnswer = 0; // no message box service registered
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
} // namespace msgbox

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows a modal message box and returns the button pressed.
    virtual int show(const std::string& caption, const std::string& text, unsigned flags) = 0;
};

// Registers the shell's message box (nullptr removes it). Thread-safe; the
// service stays alive while a box it shows is open.
void setMessageBoxService(std::shared_ptr<MessageBoxService> service);

// Shows `message` in the system message box with the caption "Messagge " and
// the window title, and the given button and icon flags; returns the button
// pressed, msgbox::kNoAnswer when no service is registered or the service
// throws. The title is the main window's (TitoloFinP), passed by the caller.
int Scelta2(std::string_view message, unsigned flags, std::string_view windowTitle);

} // namespace velkor
