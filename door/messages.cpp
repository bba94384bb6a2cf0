/*
 * Feeds start-up lines to the local ANSI interpreter and collects the ones that must outlive the
 * screen.
 */
#include "door/messages.h"

#include "door/ansi.h"
#include "platform/terminal.h"

namespace {

struct MessagesState {
    std::vector<std::string> lastWords;
};

MessagesState Messages;

}  // namespace

void DoorLocalLine(const std::string& text) {
    LocalInterpret(text);
    LocalInterpret("\r\n");
    TermShow();
}

void DoorStartupMessage(const std::string& text) {
    LocalInterpret("\a\a");
    DoorLocalLine("\xFE " + text);
    RememberLastWords("\xFE " + text);
}

void RememberLastWords(const std::string& line) { Messages.lastWords.push_back(line); }

// Refers to the live list, so adding or forgetting lines invalidates iterators into it.
const std::vector<std::string>& LastWords() { return Messages.lastWords; }

void ForgetLastWords() { Messages.lastWords.clear(); }
