// Reading the JSON form back.  The text is parsed once into a small tree
// that remembers the line of every value, so that a hand-edited or damaged
// file is refused with the line and the field that are wrong.
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "toolbox/curve_files.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kMaxDepth = 32;

struct Node;
struct Compound {
    std::string text;
    std::vector<Node> items;
    std::vector<std::pair<std::string, Node>> members;
};

struct Node {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int32_t line = 0;
    std::int64_t integer = 0;
    double number = 0.0;
    std::unique_ptr<Compound> compound;
};

// An iterator over the text that records how far the parser has read, so
// that each value's line is known when the parser reports it.
class TrackedIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    TrackedIterator& operator++() {
        ++at_;
        if (at_ > *furthest_) *furthest_ = at_;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackedIterator& other) const { return at_ != other.at_; }

  private:
    const char* at_;
    const char** furthest_;
};

// The line of the last character read; a number's look-ahead past its end
// may be the newline that ends its line, which still counts as that line.
class LineCounter {
  public:
    explicit LineCounter(const char* begin) : begin_(begin), furthest_(begin), counted_(begin) {}
    const char** furthest() { return &furthest_; }
    std::int32_t Line() {
        const char* last = furthest_ > begin_ ? furthest_ - 1 : begin_;
        for (; counted_ < last; ++counted_) {
            if (*counted_ == '\n') ++newlines_;
        }
        return newlines_ + 1;
    }

  private:
    const char* begin_;
    const char* furthest_;
    const char* counted_;
    std::int32_t newlines_ = 0;
};

using Json = nlohmann::json;

class TreeBuilder : public nlohmann::json_sax<Json> {
  public:
    TreeBuilder(LineCounter& lines, FileFault* fault) : lines_(lines), fault_(fault) {}
    Node root;

    bool null() override { return Add(Value(Node::Kind::Null)); }
    bool boolean(bool value) override {
        Node node = Value(Node::Kind::Boolean);
        node.boolean = value;
        return Add(std::move(node));
    }
    bool number_integer(number_integer_t value) override {
        Node node = Value(Node::Kind::Integer);
        node.integer = value;
        node.number = static_cast<double>(value);
        return Add(std::move(node));
    }
    bool number_unsigned(number_unsigned_t value) override {
        // Past int64 it is only a large number.
        Node node = Value(value > static_cast<number_unsigned_t>(INT64_MAX) ? Node::Kind::Float : Node::Kind::Integer);
        node.integer = static_cast<std::int64_t>(value & INT64_MAX);
        node.number = static_cast<double>(value);
        return Add(std::move(node));
    }
    bool number_float(number_float_t value, const string_t&) override {
        Node node = Value(Node::Kind::Float);
        node.number = value;
        return Add(std::move(node));
    }
    bool string(string_t& value) override {
        Node node = Value(Node::Kind::String);
        node.compound = std::make_unique<Compound>();
        node.compound->text = std::move(value);
        return Add(std::move(node));
    }
    bool binary(binary_t&) override { return Stop("binary values are not JSON"); }
    bool start_object(std::size_t) override { return Open(Node::Kind::Object); }
    bool key(string_t& value) override {
        key_ = std::move(value);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Node::Kind::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        std::string message = error.what();
        // Drop the library's "[json.exception.parse_error.101] " and its
        // own position: the line is reported apart.
        const std::size_t bracket = message.find("] ");
        if (bracket != std::string::npos) message.erase(0, bracket + 2);
        const std::size_t colon = message.find(": ");
        if (message.rfind("parse error at", 0) == 0 && colon != std::string::npos) {
            message.erase(0, colon + 2);
        }
        return Stop("not valid JSON: " + message);
    }

  private:
    Node Value(Node::Kind kind) {
        Node node;
        node.kind = kind;
        node.line = lines_.Line();
        return node;
    }

    bool Stop(std::string message) {
        if (fault_->message.empty()) {
            fault_->line = lines_.Line();
            fault_->message = std::move(message);
        }
        return false;
    }

    Node* Add(Node node) {
        if (open_.empty()) {
            root = std::move(node);
            return &root;
        }
        Compound& parent = *open_.back()->compound;
        if (open_.back()->kind == Node::Kind::Array) {
            parent.items.push_back(std::move(node));
            return &parent.items.back();
        }
        parent.members.emplace_back(std::move(key_), std::move(node));
        return &parent.members.back().second;
    }

    bool Open(Node::Kind kind) {
        if (open_.size() >= static_cast<std::size_t>(kMaxDepth)) return Stop("nested too deeply");
        Node node = Value(kind);
        node.compound = std::make_unique<Compound>();
        open_.push_back(Add(std::move(node)));
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    LineCounter& lines_;
    FileFault* fault_;
    std::vector<Node*> open_;
    std::string key_;
};

// Checks the tree against the format and builds the curves.
class CurvesReader {
  public:
    explicit CurvesReader(FileFault* fault) : fault_(fault) {}

    std::unique_ptr<zuzuviz_curves> Read(const Node& root) {
        if (root.kind != Node::Kind::Object) return Fail(root, "the file is not a JSON object");
        const Node* format = Need(root, "format");
        if (format == nullptr) return nullptr;
        if (format->kind != Node::Kind::String || format->compound->text != "zuzuviz-curves") {
            return Fail(*format, "\"format\" must be \"zuzuviz-curves\"");
        }
        std::int64_t version = 0;
        if (!Integer(root, "version", 1, 1, &version)) return nullptr;
        std::int64_t bits = 0;
        if (!Integer(root, "bits", 8, 16, &bits)) return nullptr;
        if (bits != 8 && bits != 16) return Fail(*Find(root, "bits"), "\"bits\" must be 8 or 16");
        curves_.reset(NewCurves(static_cast<int>(bits), 3));
        curves_->origin = CurveOrigin::File;
        if (!Mode(root) || !Origin(root) || !Options(root) || !Extras(root) || !Channels(root)) {
            return nullptr;
        }
        FinishCurves(*curves_);
        return std::move(curves_);
    }

  private:
    std::unique_ptr<zuzuviz_curves> Fail(const Node& at, std::string message) {
        fault_->line = at.line;
        fault_->message = std::move(message);
        return nullptr;
    }
    bool Error(const Node& at, std::string message) {
        Fail(at, std::move(message));
        return false;
    }

    // The member `name`, or null; a name given twice is refused.
    const Node* Find(const Node& object, const std::string& name) {
        const Node* found = nullptr;
        for (const auto& [key, value] : object.compound->members) {
            if (key != name) continue;
            if (found != nullptr) {
                Error(value, "\"" + name + "\" is given twice");
                duplicate_ = true;
                return nullptr;
            }
            found = &value;
        }
        return found;
    }

    const Node* Need(const Node& object, const std::string& name) {
        duplicate_ = false;
        const Node* found = Find(object, name);
        if (found == nullptr && !duplicate_) Error(object, "\"" + name + "\" is missing");
        return found;
    }

    // An optional member; false only on a fault (reported).
    bool Optional(const Node& object, const std::string& name, const Node** found) {
        duplicate_ = false;
        *found = Find(object, name);
        return !duplicate_;
    }

    static bool WholeNumber(const Node& node, std::int64_t* value) {
        if (node.kind == Node::Kind::Integer) {
            *value = node.integer;
            return true;
        }
        if (node.kind == Node::Kind::Float && std::isfinite(node.number) && std::trunc(node.number) == node.number &&
            std::fabs(node.number) < 9.0e15) {
            *value = static_cast<std::int64_t>(node.number);
            return true;
        }
        return false;
    }

    bool Integer(const Node& object, const std::string& name, std::int64_t low, std::int64_t high,
                 std::int64_t* value) {
        const Node* node = Need(object, name);
        if (node == nullptr) return false;
        if (!WholeNumber(*node, value) || *value < low || *value > high) {
            return Error(*node, "\"" + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
        }
        return true;
    }

    bool Number(const Node& node, const std::string& name, double* value) {
        if (node.kind != Node::Kind::Integer && node.kind != Node::Kind::Float) {
            return Error(node, "\"" + name + "\" must be a number");
        }
        *value = node.number;
        return true;
    }

    bool Text(const Node& object, const std::string& name, std::string* value, bool required) {
        const Node* node = nullptr;
        if (required) {
            node = Need(object, name);
            if (node == nullptr) return false;
        } else if (!Optional(object, name, &node)) {
            return false;
        } else if (node == nullptr) {
            return true;
        }
        if (node->kind != Node::Kind::String) return Error(*node, "\"" + name + "\" must be a string");
        *value = node->compound->text;
        return true;
    }

    bool Mode(const Node& root) {
        std::string mode;
        if (!Text(root, "mode", &mode, true)) return false;
        if (mode == "combined") {
            curves_->mode = ZUZUVIZ_COMBINED;
        } else if (mode == "per-channel") {
            curves_->mode = ZUZUVIZ_PER_CHANNEL;
        } else if (mode == "luminance") {
            curves_->mode = ZUZUVIZ_LUMINANCE;
        } else {
            return Error(*Find(root, "mode"), "\"mode\" must be \"combined\", \"per-channel\" or \"luminance\"");
        }
        return true;
    }

    bool Origin(const Node& root) {
        std::string origin = "file";
        if (!Text(root, "origin", &origin, false)) return false;
        const std::pair<const char*, CurveOrigin> known[] = {{"enhance", CurveOrigin::Enhance},
                                                             {"levels", CurveOrigin::Levels},
                                                             {"midtones", CurveOrigin::Midtones},
                                                             {"auto-midtones", CurveOrigin::AutoMidtones},
                                                             {"file", CurveOrigin::File}};
        for (const auto& [name, value] : known) {
            if (origin == name) {
                curves_->origin = value;
                return true;
            }
        }
        return Error(*Find(root, "origin"), "unknown \"origin\" \"" + origin.substr(0, 40) + "\"");
    }

    bool Options(const Node& root) {
        const Node* pixels = nullptr;
        if (!Optional(root, "pixels", &pixels)) return false;
        if (pixels != nullptr) {
            std::int64_t count = 0;
            if (!WholeNumber(*pixels, &count) || count < 0) {
                return Error(*pixels, "\"pixels\" must be a whole number, 0 or more");
            }
            curves_->pixels = static_cast<std::uint64_t>(count);
        }
        const Node* options = nullptr;
        if (!Optional(root, "options", &options)) return false;
        if (options == nullptr) return true;
        if (options->kind != Node::Kind::Object) return Error(*options, "\"options\" must be an object");
        zuzuviz_options& o = curves_->options;
        o.mode = curves_->mode;
        const std::pair<const char*, double*> fields[] = {
            {"clip_black", &o.clip_black},     {"clip_white", &o.clip_white}, {"output_black", &o.output_black},
            {"output_white", &o.output_white}, {"gamma", &o.gamma},           {"midtone", &o.midtone},
            {"strength", &o.strength}};
        for (const auto& [name, value] : fields) {
            const Node* node = nullptr;
            if (!Optional(*options, name, &node)) return false;
            if (node != nullptr && !Number(*node, name, value)) return false;
        }
        const Node* transparent = nullptr;
        if (!Optional(*options, "count_transparent", &transparent)) return false;
        if (transparent != nullptr) {
            if (transparent->kind != Node::Kind::Boolean) {
                return Error(*transparent, "\"count_transparent\" must be true or false");
            }
            o.count_transparent = transparent->boolean ? 1 : 0;
        }
        const Node* borders = nullptr;
        if (!Optional(*options, "detect_borders", &borders)) return false;
        if (borders != nullptr) {
            if (borders->kind != Node::Kind::Boolean)
                return Error(*borders, "\"detect_borders\" must be true or false");
            o.detect_borders = borders->boolean ? 1 : 0;
        }
        std::string balance;
        if (!Text(*options, "white_balance", &balance, false)) return false;
        if (!balance.empty()) {
            const std::pair<const char*, zuzuviz_white_balance> methods[] = {
                {"grey-world", ZUZUVIZ_WHITE_BALANCE_GREY_WORLD},
                {"white-patch", ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH},
                {"auto", ZUZUVIZ_WHITE_BALANCE_AUTO}};
            bool known = false;
            for (const auto& [name, method] : methods) {
                if (balance == name) {
                    o.white_balance = method;
                    known = true;
                }
            }
            if (!known) return Error(*Find(*options, "white_balance"), "unknown \"white_balance\"");
        }
        const zuzuviz_status status = CheckOptions(o);
        if (status != ZUZUVIZ_OK) return Error(*options, std::string("options: ") + zuzuviz_status_text(status));
        return true;
    }

    bool Extras(const Node& root) {
        const Node* midtones = nullptr;
        if (!Optional(root, "midtones", &midtones)) return false;
        if (midtones != nullptr) {
            if (midtones->kind != Node::Kind::Array || midtones->compound->items.size() != 3) {
                return Error(*midtones, "\"midtones\" must be three numbers");
            }
            for (std::size_t c = 0; c < 3; ++c) {
                const Node& item = midtones->compound->items[c];
                if (!Number(item, "midtones", &curves_->midtones[c])) return false;
                if (!(curves_->midtones[c] >= 0.0 && curves_->midtones[c] <= 100.0)) {
                    return Error(item, "a midtone must be from 0 to 100");
                }
            }
        }
        const Node* target = nullptr;
        if (!Optional(root, "target", &target)) return false;
        if (target != nullptr) {
            if (!Number(*target, "target", &curves_->target)) return false;
            if (!(curves_->target >= 0.0 && curves_->target <= 100.0)) {
                return Error(*target, "\"target\" must be from 0 to 100");
            }
        }
        const Node* master = nullptr;
        if (!Optional(root, "master", &master)) return false;
        if (master != nullptr) {
            if (master->kind != Node::Kind::Object) return Error(*master, "\"master\" must be an object");
            if (!LevelsFields(*master, curves_->master)) return false;
            curves_->hasMaster = true;
        }
        const Node* levels = nullptr;
        if (!Optional(root, "levels", &levels)) return false;
        if (levels == nullptr) return true;
        if (levels->kind != Node::Kind::Array || levels->compound->items.size() != 3) {
            return Error(*levels, "\"levels\" must be three objects");
        }
        for (std::size_t c = 0; c < 3; ++c) {
            const Node& item = levels->compound->items[c];
            if (item.kind != Node::Kind::Object) return Error(item, "\"levels\" must be three objects");
            if (!LevelsFields(item, curves_->explicitLevels[c])) return false;
        }
        return true;
    }

    bool LevelsFields(const Node& item, zuzuviz_levels& l) {
        const std::pair<const char*, double*> fields[] = {{"input_black", &l.input_black},
                                                          {"input_white", &l.input_white},
                                                          {"gamma", &l.gamma},
                                                          {"output_black", &l.output_black},
                                                          {"output_white", &l.output_white}};
        for (const auto& [name, value] : fields) {
            const Node* node = Need(item, name);
            if (node == nullptr || !Number(*node, name, value)) return false;
        }
        return true;
    }

    bool Channels(const Node& root) {
        const Node* channels = Need(root, "channels");
        if (channels == nullptr) return false;
        if (channels->kind != Node::Kind::Object) return Error(*channels, "\"channels\" must be an object");
        const char* const names[4] = {"red", "green", "blue", "combined"};
        const bool luminance = curves_->mode == ZUZUVIZ_LUMINANCE;
        for (int c = 0; c < 4; ++c) {
            const bool needCurve = c < 3 || luminance;
            const Node* channel = nullptr;
            if (needCurve) {
                channel = Need(*channels, names[c]);
                if (channel == nullptr) return false;
            } else if (!Optional(*channels, names[c], &channel)) {
                return false;
            }
            if (channel == nullptr) continue;
            if (!Channel(*channel, c, names[c], needCurve)) return false;
        }
        if (!luminance) {
            // Without a combined entry, the outermost of the channels' points.
            if (Find(*channels, "combined") == nullptr) {
                curves_->black[kCombined] = std::min({curves_->black[0], curves_->black[1], curves_->black[2]});
                curves_->white[kCombined] = std::max({curves_->white[0], curves_->white[1], curves_->white[2]});
            }
        }
        return true;
    }

    bool Channel(const Node& channel, int index, const std::string& name, bool needCurve) {
        if (channel.kind != Node::Kind::Object) return Error(channel, "\"" + name + "\" must be an object");
        const std::int64_t top = curves_->levels - 1;
        const std::int32_t entries = TableLevels(curves_->bits, curves_->mode);
        const std::int64_t tableTop = entries - 1;
        const auto c = static_cast<std::size_t>(index);
        std::vector<std::uint16_t>& table = curves_->values[c];
        const Node* curve = nullptr;
        if (!Optional(channel, "curve", &curve)) return false;
        if (curve == nullptr && needCurve) return Error(channel, "\"" + name + "\": \"curve\" is missing");
        if (curve != nullptr) {
            if (curve->kind != Node::Kind::Array) return Error(*curve, name + " curve: must be an array");
            const std::vector<Node>& items = curve->compound->items;
            if (items.size() != static_cast<std::size_t>(entries)) {
                return Error(*curve, name + " curve: " + std::to_string(items.size()) + " entries, " +
                                         std::to_string(entries) + " expected for " + std::to_string(curves_->bits) +
                                         " bits" + (entries != curves_->levels ? " in luminance mode" : ""));
            }
            table.assign(items.size(), 0);
            for (std::size_t i = 0; i < items.size(); ++i) {
                std::int64_t value = 0;
                if (!WholeNumber(items[i], &value) || value < 0 || value > tableTop) {
                    return Error(items[i], name + " curve, entry " + std::to_string(i) +
                                               ": must be a whole number from 0 to " + std::to_string(tableTop));
                }
                table[i] = static_cast<std::uint16_t>(value);
            }
        }
        std::int32_t black = 0, white = static_cast<std::int32_t>(top);
        if (!table.empty()) PointsFromTable(*curves_, index, &black, &white);
        const std::pair<const char*, std::int32_t*> points[] = {{"black", &black}, {"white", &white}};
        for (const auto& [point, value] : points) {
            const Node* node = nullptr;
            if (!Optional(channel, point, &node)) return false;
            if (node == nullptr) continue;
            std::int64_t level = 0;
            if (!WholeNumber(*node, &level) || level < 0 || level > top) {
                return Error(*node, name + " " + point + ": must be a whole number from 0 to " + std::to_string(top));
            }
            *value = static_cast<std::int32_t>(level);
        }
        curves_->black[c] = black;
        curves_->white[c] = white;
        return true;
    }

    FileFault* fault_;
    std::unique_ptr<zuzuviz_curves> curves_;
    bool duplicate_ = false;
};

}  // namespace

std::unique_ptr<zuzuviz_curves> CurvesFromJson(std::string_view text, FileFault* fault) {
    LineCounter lines(text.data());
    TreeBuilder builder(lines, fault);
    const TrackedIterator first(text.data(), lines.furthest());
    const TrackedIterator last(text.data() + text.size(), lines.furthest());
    if (!Json::sax_parse(first, last, &builder) || !fault->message.empty()) {
        if (fault->message.empty()) {
            fault->line = lines.Line();
            fault->message = "not valid JSON";
        }
        return nullptr;
    }
    return CurvesReader(fault).Read(builder.root);
}

}  // namespace zuzuviz::toolbox_impl
