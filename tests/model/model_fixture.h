// A fresh editor model with a sink that records every notification, and short ways to send it
// messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/editor_model.h"

namespace kavrel::host::testing {

struct Recorded {
    unsigned code = 0;
    int type = 0; // modificationType
    std::int64_t position = 0;
    std::int64_t length = 0;
    std::int64_t linesAdded = 0;
    std::string text;
    int ch = 0;
    int updated = 0;
};

// The model under test and what it sent; tables build a fresh one per case.
class ModelHarness {
public:
    ModelHarness() {
        model.SetNotificationSink([this](sci::Notification32& n) {
            Recorded r;
            r.code = n.nmhdr.code;
            r.type = n.modificationType;
            r.position = n.position;
            r.length = n.length;
            r.linesAdded = n.linesAdded;
            if (n.text != nullptr) r.text.assign(n.text, static_cast<std::size_t>(n.length));
            r.ch = n.ch;
            r.updated = n.updated;
            log.push_back(r);
            if (onNotify) onNotify(n);
        });
    }

    LRESULT Send(UINT message, std::int64_t w = 0, std::int64_t l = 0) {
        return model.Message(message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    }
    LRESULT SendText(UINT message, std::int64_t w, const std::string& text) {
        return model.Message(message, static_cast<WPARAM>(w),
                             reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Loads a document the way a host does before anyone watches: text, caret, no undo history.
    void Load(const std::string& text, std::int64_t caret = 0) {
        SendText(sci::SCI_SETTEXT, 0, text);
        Send(sci::SCI_EMPTYUNDOBUFFER);
        Send(sci::SCI_GOTOPOS, caret);
        model.FlushUpdateUI();
        log.clear();
    }
    void Type(const std::string& utf8) {
        // One key press per UTF-8 character.
        for (std::size_t i = 0; i < utf8.size();) {
            unsigned char lead = static_cast<unsigned char>(utf8[i]);
            std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            model.TypeCharacter(std::string_view(utf8).substr(i, length));
            i += length;
        }
    }
    std::vector<Recorded> Only(unsigned code) const {
        std::vector<Recorded> out;
        for (const Recorded& r : log) {
            if (r.code == code) out.push_back(r);
        }
        return out;
    }

    EditorModel model;
    std::vector<Recorded> log;
    std::function<void(sci::Notification32&)> onNotify;
};

class ModelTest : public ::testing::Test, public ModelHarness {};

} // namespace kavrel::host::testing
