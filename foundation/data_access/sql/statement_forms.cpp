#include "foundation/data_access/sql/statement_forms.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/data_access/sql/dialect.h"
#include "foundation/data_access/sql/sql_tokenizer.h"

namespace talvo::db::sql {
namespace {

// Texts longer than this are adapted afresh: they are seldom sent twice
// (long IN lists), and their forms would crowd the kept ones.
constexpr std::size_t kLongestKeptText = 64 * 1024;
// Forms kept, and forms seen once; either set starts over when full.
constexpr std::size_t kKeptForms = 2048;
constexpr std::size_t kSeenForms = 16384;

// The stand-ins of the probe: a 32-bit whole number or a text that no
// statement of the system holds, numbered by the literal's place.
constexpr int64_t kNumberStandIn = 1'900'000'000;
constexpr char kTextStandInMark = '\x01';

// The bindable literals of `sql`, in order.
std::vector<LiteralSpan> BindableSpans(std::string_view sql) {
  std::vector<LiteralSpan> spans = LiteralSpans(sql);
  std::erase_if(spans, [&](const LiteralSpan& span) {
    return !IsBindableLiteral(span.kind, sql.substr(span.begin, span.end - span.begin));
  });
  return spans;
}

// The form of `sql`: the engine, the text with each bindable literal
// replaced by a mark of its kind, and where the marks stand (so that a
// mark letter written in the text itself never reads as a literal).
std::string FormKey(std::string_view sql, const std::vector<LiteralSpan>& spans, Engine engine) {
  std::string key;
  key.reserve(sql.size() + 1 + spans.size() * (1 + sizeof(std::size_t)));
  key.push_back(engine == Engine::SQLite ? 'S' : 'P');
  std::vector<std::size_t> marks;
  marks.reserve(spans.size());
  std::size_t copied = 0;
  for (const LiteralSpan& span : spans) {
    key.append(sql.substr(copied, span.begin - copied));
    marks.push_back(key.size());
    key.push_back(span.kind == TokenKind::String ? 'T' : 'N');
    copied = span.end;
  }
  key.append(sql.substr(copied));
  // The text's length ends the key, so that text and marks never run into
  // each other: two keys are equal only for the same text and marks.
  const std::size_t text_length = key.size();
  key.append(reinterpret_cast<const char*>(marks.data()), marks.size() * sizeof(std::size_t));
  key.append(reinterpret_cast<const char*>(&text_length), sizeof text_length);
  return key;
}

std::string StandIn(const LiteralSpan& span, std::size_t place) {
  if (span.kind == TokenKind::String) {
    return std::string("'") + kTextStandInMark + std::to_string(place) + kTextStandInMark + "'";
  }
  return std::to_string(kNumberStandIn + static_cast<int64_t>(place));
}

// The place a stand-in stands for, or -1.  `count` bounds the places.
int StandInPlace(TokenKind kind, std::string_view text, std::size_t count) {
  int64_t place = -1;
  if (kind == TokenKind::String) {
    if (text.size() < 4 || text[1] != kTextStandInMark ||
        text[text.size() - 2] != kTextStandInMark) {
      return -1;
    }
    const std::string_view digits = text.substr(2, text.size() - 4);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), place);
    if (error != std::errc() || end != digits.data() + digits.size()) return -1;
  } else {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return -1;
    place = number - kNumberStandIn;
  }
  return place >= 0 && place < static_cast<int64_t>(count) ? static_cast<int>(place) : -1;
}

// A text made of fixed pieces, each followed by one of the statement's
// literals as written (slot >= 0).
struct Piece {
  std::string text;
  int slot = -1;
};
using Pieces = std::vector<Piece>;

// Cuts a probe's output at each stand-in left in it as text.
Pieces Cut(std::string_view output, std::size_t count) {
  Pieces pieces;
  std::size_t copied = 0;
  for (const LiteralSpan& span : LiteralSpans(output)) {
    const int slot =
        StandInPlace(span.kind, output.substr(span.begin, span.end - span.begin), count);
    if (slot < 0) continue;
    pieces.push_back({std::string(output.substr(copied, span.begin - copied)), slot});
    copied = span.end;
  }
  pieces.push_back({std::string(output.substr(copied)), -1});
  return pieces;
}

std::string Fill(const Pieces& pieces, std::string_view sql,
                 const std::vector<LiteralSpan>& spans) {
  std::string text;
  text.reserve(sql.size() + 64);
  for (const Piece& piece : pieces) {
    text += piece.text;
    if (piece.slot >= 0) {
      const LiteralSpan& span = spans[static_cast<std::size_t>(piece.slot)];
      text.append(sql.substr(span.begin, span.end - span.begin));
    }
  }
  return text;
}

struct Template {
  Pieces adapted;
  bool binds = false;
  Pieces bound_text;
  std::vector<int> bound_slots;  // the literal behind each bound value, in order
};

StatementForm Uncached(std::string_view sql, Engine engine) {
  StatementForm form;
  form.adapted = AdaptSql(sql, engine);
  form.bound = BindLiterals(form.adapted, engine);
  return form;
}

StatementForm Filled(const Template& form, std::string_view sql,
                     const std::vector<LiteralSpan>& spans) {
  StatementForm filled;
  filled.adapted = Fill(form.adapted, sql, spans);
  if (form.binds) {
    BoundStatement bound;
    bound.text = Fill(form.bound_text, sql, spans);
    for (int slot : form.bound_slots) {
      const LiteralSpan& span = spans[static_cast<std::size_t>(slot)];
      bound.values.push_back(
          *BindableValue(span.kind, sql.substr(span.begin, span.end - span.begin)));
    }
    filled.bound = std::move(bound);
  }
  return filled;
}

bool SameValues(const std::vector<Variant>& a, const std::vector<Variant>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].type() != b[i].type() || a[i].ToString() != b[i].ToString()) return false;
  }
  return true;
}

bool Same(const StatementForm& a, const StatementForm& b) {
  if (a.adapted != b.adapted || a.bound.has_value() != b.bound.has_value()) return false;
  return !a.bound ||
         (a.bound->text == b.bound->text && SameValues(a.bound->values, b.bound->values));
}

// The template of `sql`'s form, or nothing when the probe shows that the
// form's adaptation depends on its values.
std::optional<Template> MakeTemplate(std::string_view sql, const std::vector<LiteralSpan>& spans,
                                     Engine engine, const StatementForm& real) {
  std::string probe;
  probe.reserve(sql.size() + spans.size() * 8);
  std::size_t copied = 0;
  for (std::size_t place = 0; place < spans.size(); ++place) {
    probe.append(sql.substr(copied, spans[place].begin - copied));
    probe += StandIn(spans[place], place);
    copied = spans[place].end;
  }
  probe.append(sql.substr(copied));
  const StatementForm probed = Uncached(probe, engine);

  Template form;
  form.adapted = Cut(probed.adapted, spans.size());
  if (probed.bound) {
    form.binds = true;
    form.bound_text = Cut(probed.bound->text, spans.size());
    for (const Variant& value : probed.bound->values) {
      const bool text = value.type() == VarType::String;
      const std::string written = text ? "'" + value.ToString() + "'" : value.ToString();
      const int slot =
          StandInPlace(text ? TokenKind::String : TokenKind::Number, written, spans.size());
      if (slot < 0) return std::nullopt;  // a value the probe did not put there
      form.bound_slots.push_back(slot);
    }
  }
  if (!Same(Filled(form, sql, spans), real)) return std::nullopt;
  return form;
}

// The kept templates (nullptr: a form adapted afresh every time) and the
// forms seen once: a template is made on a form's second sighting, so that
// texts sent once never pay for the probe.
class FormCache {
 public:
  static FormCache& Instance() {
    static FormCache cache;
    return cache;
  }

  // Whether the form is kept; its template (or nullptr) in `found`.
  bool Find(const std::string& key, std::shared_ptr<const Template>& found) {
    std::shared_lock lock(mutex_);
    auto entry = kept_.find(key);
    if (entry == kept_.end()) return false;
    found = entry->second;
    return true;
  }

  // True on the form's first sighting.
  bool FirstSighting(const std::string& key) {
    const std::size_t hash = std::hash<std::string>{}(key);
    std::unique_lock lock(mutex_);
    if (seen_.size() >= kSeenForms) seen_.clear();
    return seen_.insert(hash).second;
  }

  void Keep(const std::string& key, std::shared_ptr<const Template> form) {
    std::unique_lock lock(mutex_);
    if (kept_.size() >= kKeptForms) kept_.clear();
    kept_[key] = std::move(form);
  }

  std::size_t Templates() {
    std::shared_lock lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(kept_.begin(), kept_.end(), [](const auto& entry) { return entry.second; }));
  }

 private:
  std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> kept_;
  std::unordered_set<std::size_t> seen_;
};

}  // namespace

StatementForm FormForEngine(std::string_view sql, Engine engine) {
  if (sql.size() > kLongestKeptText) return Uncached(sql, engine);
  const std::vector<LiteralSpan> spans = BindableSpans(sql);
  const std::string key = FormKey(sql, spans, engine);
  FormCache& cache = FormCache::Instance();
  std::shared_ptr<const Template> form;
  if (cache.Find(key, form)) return form ? Filled(*form, sql, spans) : Uncached(sql, engine);

  StatementForm real = Uncached(sql, engine);
  if (cache.FirstSighting(key)) return real;
  std::optional<Template> made = MakeTemplate(sql, spans, engine, real);
  cache.Keep(key, made ? std::make_shared<const Template>(std::move(*made)) : nullptr);
  return real;
}

std::size_t KeptTemplateCount() {
  return FormCache::Instance().Templates();
}

}  // namespace talvo::db::sql
