// Scintilla's platform layer without a window system. Nothing is drawn: a surface only measures,
// with the fixed metrics of headless_platform.h; fonts are tokens; a window is a rectangle; list
// boxes, menus and call tips never show. Scintilla's core needs nothing more to edit, lay out and
// scroll exactly as it does on a screen.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
#include "ScintillaTypes.h"
#include "Debugging.h"
#include "Geometry.h"
#include "Platform.h"
#include "UniConversion.h"
// clang-format on

#include "control/headless/headless_platform.h"

namespace Scintilla::Internal {

namespace {

using kavrel::host::headless::HeadlessWindow;

// The cast holds because HeadlessEditor puts the address of a HeadlessWindow into wMain. Neither
// the type nor a null id is checked here, so the callers below test wid first, and an id that
// points to something else must not reach this.
HeadlessWindow* AsWindow(WindowID id) noexcept {
    return static_cast<HeadlessWindow*>(id);
}

// Positions after each byte: one character width per character, the same for every byte of a
// UTF-8 sequence, as a real surface reports them.
void MeasureCharacters(std::string_view text, XYPOSITION* positions, bool utf8) {
    // x is the right edge of the character being measured. "aé" is three bytes in UTF-8 and yields
    // 8, 16, 16; with utf8 false the same bytes yield 8, 16, 24.
    XYPOSITION x = 0;
    std::size_t i = 0;
    while (i < text.length()) {
        std::size_t bytes = 1;
        if (utf8) {
            const int classified = UTF8Classify(text.substr(i));
            // An invalid byte keeps the length of one and counts as a character of its own, so the
            // loop still advances through malformed text.
            if ((classified & UTF8MaskInvalid) == 0)
                bytes = static_cast<std::size_t>(classified & UTF8MaskWidth);
        }
        x += kavrel::host::headless::CharWidth;
        // The second bound keeps the writes inside positions, which has room for one entry per
        // byte of text, not more.
        for (std::size_t k = 0; k < bytes && i < text.length(); ++k) positions[i++] = x;
    }
}

// The right edge of the last byte is the width of the whole text. The early return is needed
// because back() on an empty vector is undefined.
XYPOSITION TextWidth(std::string_view text, bool utf8) {
    if (text.empty()) return 0;
    std::vector<XYPOSITION> positions(text.length());
    MeasureCharacters(text, positions.data(), utf8);
    return positions.back();
}

// The fonts passed in are ignored, so a width depends on the text and on the code page in mode_
// alone. SetMode therefore has to come before measuring, as in HeadlessEditor::PaintOnce; the UTF8
// variants decode as UTF-8 whatever the mode says.
class HeadlessSurface : public Surface {
public:
    void Init(WindowID) override { initialised_ = true; }
    void Init(SurfaceID, WindowID) override { initialised_ = true; }
    // The size is dropped since there are no pixels to hold. The mode is copied so that text
    // measured on the pixmap gets the same positions as on this surface, and the pixmap counts as
    // initialised without a call to Init.
    std::unique_ptr<Surface> AllocatePixMap(int, int) override {
        auto pixMap = std::make_unique<HeadlessSurface>();
        pixMap->initialised_ = true;
        pixMap->mode_ = mode_;
        return pixMap;
    }
    void SetMode(SurfaceMode mode) override { mode_ = mode; }
    void Release() noexcept override { initialised_ = false; }
    int SupportsFeature(Supports) noexcept override { return 0; }
    bool Initialised() override { return initialised_; }
    // At 72 pixels to the inch one point is one pixel, which is why DeviceHeightFont can return
    // the points unchanged.
    int LogPixelsY() override { return 72; }
    int PixelDivisions() override { return 1; }
    int DeviceHeightFont(int points) override { return points; }

    void LineDraw(Point, Point, Stroke) override {}
    void PolyLine(const Point*, size_t, Stroke) override {}
    void Polygon(const Point*, size_t, FillStroke) override {}
    void RectangleDraw(PRectangle, FillStroke) override {}
    void RectangleFrame(PRectangle, Stroke) override {}
    void FillRectangle(PRectangle, Fill) override {}
    void FillRectangleAligned(PRectangle, Fill) override {}
    void FillRectangle(PRectangle, Surface&) override {}
    void RoundedRectangle(PRectangle, FillStroke) override {}
    void AlphaRectangle(PRectangle, XYPOSITION, FillStroke) override {}
    void GradientRectangle(PRectangle, const std::vector<ColourStop>&, GradientOptions) override {}
    void DrawRGBAImage(PRectangle, int, int, const unsigned char*) override {}
    void Ellipse(PRectangle, FillStroke) override {}
    void Stadium(PRectangle, FillStroke, Ends) override {}
    void Copy(PRectangle, Point, Surface&) override {}
    // No layout object: the core then measures through MeasureWidths, as on GDI.
    std::unique_ptr<IScreenLineLayout> Layout(const IScreenLine*) override { return {}; }

    void DrawTextNoClip(PRectangle, const Font*, XYPOSITION, std::string_view, ColourRGBA,
                        ColourRGBA) override {}
    void DrawTextClipped(PRectangle, const Font*, XYPOSITION, std::string_view, ColourRGBA,
                         ColourRGBA) override {}
    void DrawTextTransparent(PRectangle, const Font*, XYPOSITION, std::string_view,
                             ColourRGBA) override {}
    void MeasureWidths(const Font*, std::string_view text, XYPOSITION* positions) override {
        // Under a code page other than UTF-8 the text is measured byte by byte, one character
        // width for each.
        MeasureCharacters(text, positions, mode_.codePage == CpUtf8);
    }
    XYPOSITION WidthText(const Font*, std::string_view text) override {
        return TextWidth(text, mode_.codePage == CpUtf8);
    }
    void DrawTextNoClipUTF8(PRectangle, const Font*, XYPOSITION, std::string_view, ColourRGBA,
                            ColourRGBA) override {}
    void DrawTextClippedUTF8(PRectangle, const Font*, XYPOSITION, std::string_view, ColourRGBA,
                             ColourRGBA) override {}
    void DrawTextTransparentUTF8(PRectangle, const Font*, XYPOSITION, std::string_view,
                                 ColourRGBA) override {}
    void MeasureWidthsUTF8(const Font*, std::string_view text, XYPOSITION* positions) override {
        MeasureCharacters(text, positions, true);
    }
    XYPOSITION WidthTextUTF8(const Font*, std::string_view text) override {
        return TextWidth(text, true);
    }

    // Ascent and Descent must add up to Height: 12 above the baseline and 4 below give the 16 of
    // LineHeight.
    XYPOSITION Ascent(const Font*) override { return kavrel::host::headless::Ascent; }
    XYPOSITION Descent(const Font*) override { return kavrel::host::headless::Descent; }
    XYPOSITION InternalLeading(const Font*) override { return 0; }
    XYPOSITION Height(const Font*) override { return kavrel::host::headless::LineHeight; }
    XYPOSITION AverageCharWidth(const Font*) override { return kavrel::host::headless::CharWidth; }

    void SetClip(PRectangle) override {}
    void PopClip() override {}
    void FlushCachedState() override {}
    void FlushDrawing() override {}

private:
    SurfaceMode mode_;
    bool initialised_ = false;
};

// Keeps its items so that an auto-completion list behaves, though it is never shown.
class HeadlessListBox : public ListBox {
public:
    void SetFont(const Font*) override {}
    void Create(Window&, int, Point, int, bool, Technology) override {}
    void SetAverageCharWidth(int) override {}
    void SetVisibleRows(int) override {}
    int GetVisibleRows() const override { return 5; }
    PRectangle GetDesiredRect() override { return PRectangle(0, 0, 100, 100); }
    int CaretFromEdge() override { return 0; }
    void Clear() noexcept override {
        items_.clear();
        // An index into the old items means nothing once they are gone; -1 stands for no
        // selection.
        selected_ = -1;
    }
    // The text is copied into a std::string, so the list does not depend on the caller's buffer
    // afterwards. The second argument, the image type, is dropped.
    void Append(char* item, int = -1) override { items_.emplace_back(item); }
    int Length() override { return static_cast<int>(items_.size()); }
    // The index is stored unchecked; GetValue does the range check when the item is read.
    void Select(int index) override { selected_ = index; }
    int GetSelection() override { return selected_; }
    // Returns the first item that starts with prefix, compared byte for byte and so with case, or
    // -1. substr clamps to the item's length, so an item shorter than the prefix just fails to
    // match; an empty prefix matches item 0 of a list that has items.
    int Find(const char* prefix) override {
        const std::string_view wanted(prefix);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (std::string_view(items_[i]).substr(0, wanted.size()) == wanted)
                return static_cast<int>(i);
        return -1;
    }
    // An index of -1, as GetSelection returns with nothing selected, or one past the end gives an
    // empty string.
    std::string GetValue(int index) override {
        return index >= 0 && index < Length() ? items_[static_cast<std::size_t>(index)]
                                              : std::string();
    }
    void RegisterImage(int, const char*) override {}
    void RegisterRGBAImage(int, int, int, const unsigned char*) override {}
    void ClearRegisteredImages() override {}
    void SetDelegate(IListBoxDelegate*) override {}
    // Replaces the items and drops the selection. With ' ' and '?' as separators, "foo?1 bar"
    // becomes "foo" and "bar": what follows the type separator selects an image and is cut off.
    void SetList(const char* list, char separator, char typeSeparator) override {
        Clear();
        const std::string_view all(list);
        std::size_t start = 0;
        // The last piece ends at all.size(), which puts start one beyond it and ends the loop. The
        // <= also admits the empty piece after a final separator.
        while (start <= all.size()) {
            std::size_t end = all.find(separator, start);
            if (end == std::string_view::npos) end = all.size();
            std::string_view item = all.substr(start, end - start);
            item = item.substr(0, item.find(typeSeparator));
            items_.emplace_back(item);
            start = end + 1;
        }
    }
    void SetOptions(ListOptions) override {}

private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

} // namespace

// The parameters can be dropped because the surface's metrics do not look at the font; a bare Font
// object is enough.
std::shared_ptr<Font> Font::Allocate(const FontParameters&) {
    return std::make_shared<Font>();
}

std::unique_ptr<Surface> Surface::Allocate(Technology) {
    return std::make_unique<HeadlessSurface>();
}

Window::~Window() noexcept = default;
void Window::Destroy() noexcept {
    // The window is not owned through wid: HeadlessEditor holds it as a member, so it is forgotten
    // here and not freed.
    wid = nullptr;
}
PRectangle Window::GetPosition() const {
    return wid != nullptr ? AsWindow(wid)->bounds : PRectangle();
}
void Window::SetPosition(PRectangle rc) {
    if (wid != nullptr) AsWindow(wid)->bounds = rc;
}
// The reference window is ignored: rc is stored as given, without an offset.
void Window::SetPositionRelative(PRectangle rc, const Window*) {
    SetPosition(rc);
}
PRectangle Window::GetClientPosition() const {
    // The size is kept and the origin moved to zero: bounds of (10, 20, 110, 70) give (0, 0, 100,
    // 50).
    const PRectangle bounds = GetPosition();
    return PRectangle(0, 0, bounds.Width(), bounds.Height());
}
void Window::Show(bool) {}
void Window::InvalidateAll() {
    // HeadlessEditor::Pump looks at this flag. PaintClient clears it before painting, so an
    // invalidation made during a paint stays pending for the next round.
    if (wid != nullptr) AsWindow(wid)->needsPaint = true;
}
void Window::InvalidateRectangle(PRectangle) {
    // The rectangle need not be kept, since PaintClient paints the whole client area.
    if (wid != nullptr) AsWindow(wid)->needsPaint = true;
}
void Window::SetCursor(Cursor) {}
PRectangle Window::GetMonitorRect(Point) {
    return PRectangle(0, 0, 1920, 1080);
}

ListBox::ListBox() noexcept = default;
ListBox::~ListBox() noexcept = default;
std::unique_ptr<ListBox> ListBox::Allocate() {
    return std::make_unique<HeadlessListBox>();
}

Menu::Menu() noexcept : mid(nullptr) {}
void Menu::CreatePopUp() {}
void Menu::Destroy() noexcept {
    mid = nullptr;
}
void Menu::Show(Point, const Window&) {}

ColourRGBA Platform::Chrome() {
    return ColourRGBA(0xC0, 0xC0, 0xC0);
}
ColourRGBA Platform::ChromeHighlight() {
    return ColourRGBA(0xFF, 0xFF, 0xFF);
}
const char* Platform::DefaultFont() {
    return "Courier New";
}
int Platform::DefaultFontSize() {
    // The size has no effect on layout here, as the surface measures without the font.
    return 10;
}
unsigned int Platform::DoubleClickTime() {
    return 500;
}
void Platform::DebugDisplay(const char* text) noexcept {
    std::fputs(text, stderr);
}
// A release build of the control says nothing: its debug lines would end up in kavrel-format's
// messages and the runners' output.
void Platform::DebugPrintf(const char*, ...) noexcept {}
bool Platform::ShowAssertionPopUps(bool) noexcept {
    // Assert does not consult this setting; it prints and aborts either way.
    return false;
}
void Platform::Assert(const char* condition, const char* file, int line) noexcept {
    // Aborting ends the process at once, so the catch blocks in HeadlessEditor cannot turn a
    // failed assertion into an error status.
    std::fprintf(stderr, "Scintilla assertion [%s] failed at %s:%d\n", condition, file, line);
    std::abort();
}

} // namespace Scintilla::Internal
