// ScintillaBase completed for a host without a window system. What the Windows port does that a
// host can see is done the same way here: the clipboard and the paste, case folding, the posted
// idle work, the paint and idle styling. What only a screen needs (scroll bars, mouse capture,
// timers, call tips, pop-up menus) does nothing.
#include "control/headless/headless_scintilla.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Scintilla's internal headers depend on one another in this order, the order its own
// platform layers include them in.
// clang-format off
#include "ScintillaTypes.h"
#include "ScintillaMessages.h"
#include "ScintillaStructures.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Debugging.h"
#include "Geometry.h"
#include "Platform.h"
#include "CharacterCategoryMap.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "CallTip.h"
#include "KeyMap.h"
#include "Indicator.h"
#include "LineMarker.h"
#include "Style.h"
#include "AutoComplete.h"
#include "ViewStyle.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "Selection.h"
#include "PositionCache.h"
#include "EditModel.h"
#include "MarginView.h"
#include "EditView.h"
#include "Editor.h"
#include "ScintillaBase.h"
#include "CaseConvert.h"
#include "UniConversion.h"
// clang-format on

#include "control/headless/headless_platform.h"

namespace kavrel::host::headless {

namespace {

using namespace Scintilla;
using namespace Scintilla::Internal;

// The message loop's passes over one pump are bounded: a parent that invalidates the control from
// every paint must not hang the host.
constexpr int MaxPumpRounds = 64;
// Idle styling steps within one pump; each styles a slice of the document.
constexpr int MaxIdleSteps = 100000;

// Latin-1 bytes fold as their code points do; the Windows port builds this table from the
// system's 8-bit code page, of which Latin-1 is the common part.
std::unique_ptr<CaseFolder> EightBitCaseFolder() {
    auto folder = std::make_unique<CaseFolderTable>();
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const unsigned int codePoint = static_cast<unsigned int>(byte);
        const char* folded = CaseConvert(static_cast<int>(codePoint), CaseConversion::fold);
        if (folded == nullptr) continue;
        const std::string_view foldedText(folded);
        if (foldedText.size() != 2) continue;
        const unsigned int foldedPoint =
            ((static_cast<unsigned char>(foldedText[0]) & 0x1Fu) << 6) |
            (static_cast<unsigned char>(foldedText[1]) & 0x3Fu);
        if (foldedPoint < 0x100 && foldedPoint != codePoint)
            folder->SetTranslation(static_cast<char>(byte), static_cast<char>(foldedPoint));
    }
    return folder;
}

} // namespace

class HeadlessEditor : public ScintillaBase {
public:
    HeadlessEditor(HeadlessScintilla::NotificationSink notify,
                   HeadlessScintilla::CommandSink command)
        : notify_(std::move(notify)), command_(std::move(command)) {
        window_.bounds = PRectangle(0, 0, 800, 600);
        wMain = &window_;
        Initialise();
    }
    ~HeadlessEditor() override { Finalise(); }

    sptr_t Message(Scintilla::Message message, uptr_t wParam, sptr_t lParam) {
        try {
            return ScintillaBase::WndProc(message, wParam, lParam);
        } catch (std::bad_alloc&) {
            errorStatus = Status::BadAlloc;
        } catch (...) {
            errorStatus = Status::Failure;
        }
        return 0;
    }

    void SetClientSize(int width, int height) {
        window_.bounds =
            PRectangle(0, 0, static_cast<XYPOSITION>(width), static_cast<XYPOSITION>(height));
        ChangeSize();
    }

    void Character(std::string_view utf8) {
        try {
            InsertCharacter(utf8, CharacterSource::DirectInput);
        } catch (...) {
            errorStatus = Status::Failure;
        }
    }

    bool Key(int key, int modifiers) {
        bool consumed = false;
        try {
            KeyDownWithModifiers(static_cast<Keys>(key), static_cast<KeyMod>(modifiers), &consumed);
        } catch (...) {
            errorStatus = Status::Failure;
        }
        return consumed;
    }

    void SetClipboard(std::string text) {
        clipboard_.swap(text); // the old text's memory goes with `text`, even for a short one
        lent_.reset();
        clipboardRectangular_ = false;
        clipboardLine_ = false;
    }
    const std::string& Clipboard() const { return clipboard_; }
    void LendClipboard(std::string_view text) {
        lent_ = text;
        clipboardRectangular_ = false;
        clipboardLine_ = false;
    }
    void EndLending() {
        lent_.reset();
        clipboardRectangular_ = false;
        clipboardLine_ = false;
    }

    void Pump() {
        try {
            for (int round = 0; round < MaxPumpRounds; ++round) {
                bool worked = false;
                // Posted as a message, so it comes before the paint.
                if (idleWorkPosted_) {
                    idleWorkPosted_ = false;
                    IdleWork();
                    worked = true;
                }
                if (window_.needsPaint) {
                    PaintClient();
                    worked = true;
                }
                // The idle timer fires last, when nothing else is waiting.
                if (!worked && idler.state) {
                    for (int step = 0; step < MaxIdleSteps && idler.state; ++step)
                        if (!Idle()) SetIdle(false);
                    worked = true;
                }
                if (!worked) return;
            }
        } catch (...) {
            errorStatus = Status::Failure;
        }
    }

private:
    void Initialise() override {}

    void SetVerticalScrollPos() override {}
    void SetHorizontalScrollPos() override {}
    bool ModifyScrollBars(Sci::Line nMax, Sci::Line nPage) override {
        const bool changed = nMax != scrollMax_ || nPage != scrollPage_;
        scrollMax_ = nMax;
        scrollPage_ = nPage;
        return changed;
    }

    void Copy() override {
        if (sel.Empty()) return;
        SelectionText selected;
        CopySelectionRange(&selected);
        CopyToClipboard(selected);
    }
    void CopyToClipboard(const SelectionText& selected) override {
        clipboard_.assign(selected.Data(), selected.Length());
        lent_.reset();
        clipboardRectangular_ = selected.rectangular;
        clipboardLine_ = selected.lineCopy;
    }
    bool CanPaste() override { return Editor::CanPaste() && !Pasted().empty(); }
    // As the Windows port pastes: one undo step that replaces the selection by the clipboard's
    // text in its shape; line ends are converted by the core.
    void Paste() override {
        UndoGroup group(pdoc);
        const bool asLine = SelectionEmpty() && clipboardLine_;
        ClearSelection(multiPasteMode == MultiPaste::Each);
        const PasteShape shape = clipboardRectangular_
                                     ? PasteShape::rectangular
                                     : (asLine ? PasteShape::line : PasteShape::stream);
        const std::string_view pasted = Pasted();
        InsertPasteShape(pasted.data(), static_cast<Sci::Position>(pasted.size()), shape);
        Redraw();
    }
    void ClaimSelection() override {}

    void NotifyChange() override {
        if (command_) command_(static_cast<int>(FocusChange::Change));
    }
    void NotifyParent(NotificationData notification) override {
        if (notify_) notify_(&notification);
    }

    // No timers: a running ticker is only remembered, so that the core's bookkeeping holds.
    bool FineTickerRunning(TickReason reason) override {
        return (tickers_ & (1u << static_cast<unsigned>(reason))) != 0;
    }
    void FineTickerStart(TickReason reason, int, int) override {
        tickers_ |= 1u << static_cast<unsigned>(reason);
    }
    void FineTickerCancel(TickReason reason) override {
        tickers_ &= ~(1u << static_cast<unsigned>(reason));
    }
    bool SetIdle(bool on) override {
        idler.state = on;
        return idler.state;
    }
    void QueueIdleWork(WorkItems items, Sci::Position upTo) override {
        Editor::QueueIdleWork(items, upTo);
        idleWorkPosted_ = true; // the Windows port posts SC_WORK_IDLE here
    }
    void SetMouseCapture(bool on) override { capture_ = on; }
    bool HaveMouseCapture() override { return capture_; }

    // Text arrives in the document's encoding; the host speaks UTF-8 or the document's bytes.
    std::string UTF8FromEncoded(std::string_view encoded) const override {
        return std::string(encoded);
    }
    std::string EncodedFromUTF8(std::string_view utf8) const override { return std::string(utf8); }
    std::unique_ptr<CaseFolder> CaseFolderForEncoding() override {
        if (pdoc->dbcsCodePage == CpUtf8) return std::make_unique<CaseFolderUnicode>();
        return EightBitCaseFolder();
    }
    std::string CaseMapString(const std::string& text, CaseMapping mapping) override {
        if (text.empty() || mapping == CaseMapping::same) return text;
        if (IsUnicodeMode())
            return CaseConvertString(text, mapping == CaseMapping::upper ? CaseConversion::upper
                                                                         : CaseConversion::lower);
        return Editor::CaseMapString(text, mapping);
    }

    void CreateCallTipWindow(PRectangle) override {}
    void AddToPopUp(const char*, int, bool) override {}
    sptr_t DefWndProc(Scintilla::Message, uptr_t, sptr_t) override { return 0; }

    // WM_PAINT of the whole client area; a paint the core abandons (styling reached past what
    // it covered) is followed by a full one, as on Windows.
    void PaintClient() {
        window_.needsPaint = false;
        PaintOnce();
        if (paintState == PaintState::abandoned) PaintOnce();
        paintState = PaintState::notPainting;
    }
    void PaintOnce() {
        paintState = PaintState::painting;
        rcPaint = GetClientRectangle();
        paintingAllText = true;
        std::unique_ptr<Surface> surface = Surface::Allocate(technology);
        surface->Init(nullptr, wMain.GetID());
        surface->SetMode(CurrentSurfaceMode());
        Paint(surface.get(), rcPaint);
        surface->Release();
    }

    HeadlessScintilla::NotificationSink notify_;
    HeadlessScintilla::CommandSink command_;
    HeadlessWindow window_;
    // What a paste inserts: the lent text while there is one, else the clipboard's.
    std::string_view Pasted() const { return lent_ ? *lent_ : std::string_view(clipboard_); }
    std::string clipboard_;
    // A text lent for one paste in place of the clipboard's, which stays as it was.
    std::optional<std::string_view> lent_;
    bool clipboardRectangular_ = false;
    bool clipboardLine_ = false;
    bool idleWorkPosted_ = false;
    bool capture_ = false;
    unsigned tickers_ = 0;
    Sci::Line scrollMax_ = 0;
    Sci::Line scrollPage_ = 0;
};

struct HeadlessScintilla::Impl {
    Impl(NotificationSink notify, CommandSink command)
        : editor(std::move(notify), std::move(command)) {}
    HeadlessEditor editor;
};

HeadlessScintilla::HeadlessScintilla(NotificationSink notify, CommandSink command)
    : impl_(std::make_unique<Impl>(std::move(notify), std::move(command))) {}

HeadlessScintilla::~HeadlessScintilla() = default;

std::intptr_t HeadlessScintilla::Message(unsigned int message, std::uintptr_t wParam,
                                         std::intptr_t lParam) {
    return impl_->editor.Message(static_cast<Scintilla::Message>(message), wParam, lParam);
}

void HeadlessScintilla::SetClientSize(int width, int height) {
    impl_->editor.SetClientSize(width, height);
}
void HeadlessScintilla::Character(std::string_view utf8) {
    impl_->editor.Character(utf8);
}
bool HeadlessScintilla::Key(int key, int modifiers) {
    return impl_->editor.Key(key, modifiers);
}
void HeadlessScintilla::SetClipboard(std::string text) {
    impl_->editor.SetClipboard(std::move(text));
}
const std::string& HeadlessScintilla::Clipboard() const {
    return impl_->editor.Clipboard();
}
void HeadlessScintilla::LendClipboard(std::string_view text) {
    impl_->editor.LendClipboard(text);
}
void HeadlessScintilla::EndLending() {
    impl_->editor.EndLending();
}
void HeadlessScintilla::Pump() {
    impl_->editor.Pump();
}

} // namespace kavrel::host::headless
