/*
 * Turns the text of a dialog resource into a DialogTemplate, one line at a time. Each line is
 * split by shell::ResourceWords, its first word picks the statement, and Number and Quoted check
 * the values that follow before those are stored. The dialog statement must come once and before
 * the items. The first bad line ends the parse with no template and a message carrying its line
 * number.
 */
#include "platform/framework/DialogTemplate.h"

#include "platform/shell/ResourceWords.h"

#include <charconv>

namespace framework {

namespace {

// Takes the whole word or nothing: "12px" stops before the end, and an empty word or one too large
// for int sets ec, so each gives nullopt. A leading minus is accepted, a plus is not.
std::optional<int> Number(const std::string& word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> Quoted(const std::string& word) {
    // A lone quote is both the first and the last character, so the length check keeps it out; ""
    // passes and gives an empty string.
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return std::nullopt;
    return word.substr(1, word.size() - 2);
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string& error) {
    DialogTemplate dialog;
    bool haveDialog = false;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline has end == npos, and npos + 1 wraps to 0, which would
        // remove nothing and loop forever; the whole rest is removed instead.
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        // Counted before blank lines are skipped, so the number in an error matches the resource
        // text.
        ++number;
        auto w = shell::ResourceWords(line);
        if (!w)
            return fail("unterminated text");
        if (w->empty())
            continue;
        if ((*w)[0] == "dialog") {
            // A second dialog statement is refused here too, with the same usage message.
            if (haveDialog || w->size() < 5)
                return fail(
                    "usage: dialog WIDTH HEIGHT \"FONT\" POINTS [child] [caption] [border]");
            auto width = Number((*w)[1]);
            auto height = Number((*w)[2]);
            auto font = Quoted((*w)[3]);
            auto points = Number((*w)[4]);
            if (!width || !height || !font || !points)
                return fail("bad dialog size or font");
            dialog.width = *width;
            dialog.height = *height;
            dialog.font = *font;
            dialog.points = *points;
            for (size_t i = 5; i < w->size(); ++i) {
                const std::string& flag = (*w)[i];
                if (flag == "child")
                    dialog.child = true;
                else if (flag == "caption")
                    dialog.caption = true;
                else if (flag == "border")
                    dialog.border = true;
                else
                    return fail("unexpected '" + flag + "'");
            }
            haveDialog = true;
        } else if ((*w)[0] == "static") {
            if (!haveDialog)
                return fail("an item before the dialog statement");
            if (w->size() < 7)
                return fail("usage: static ID X Y WIDTH HEIGHT \"text\" [flags]");
            DialogItem item;
            item.kind = "static";
            auto id = Number((*w)[1]);
            auto x = Number((*w)[2]);
            auto y = Number((*w)[3]);
            auto width = Number((*w)[4]);
            auto height = Number((*w)[5]);
            auto label = Quoted((*w)[6]);
            if (!id || !x || !y || !width || !height || !label)
                return fail("bad item");
            item.id = *id;
            item.x = *x;
            item.y = *y;
            item.width = *width;
            item.height = *height;
            item.text = *label;
            // Flags may come in any order; if two alignments are given, the last one stands.
            for (size_t i = 7; i < w->size(); ++i) {
                const std::string& flag = (*w)[i];
                if (flag == "left")
                    item.align = DialogItem::Align::Left;
                else if (flag == "center")
                    item.align = DialogItem::Align::Center;
                else if (flag == "right")
                    item.align = DialogItem::Align::Right;
                else if (flag == "group")
                    item.group = true;
                else if (flag == "visible")
                    item.visible = true;
                else
                    return fail("unexpected '" + flag + "'");
            }
            dialog.items.push_back(std::move(item));
        } else {
            return fail("unknown statement '" + (*w)[0] + "'");
        }
    }
    if (!haveDialog)
        return fail("no dialog statement");
    return dialog;
}

} // namespace framework
