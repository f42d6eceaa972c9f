#include "platform/linux/gtk/page_view_batch.h"

#include <atomic>
#include <utility>

#include <nlohmann/json.hpp>

#include "page_scripts.h"
#include "platform/linux/gtk/main_queue.h"

namespace ludora::platform::gtk {

namespace {

constexpr const char* page_died_text = "the page stopped";

// The document as a script literal; a name that is not one never matches.
std::string document_literal(const std::string& document) {
  return is_document_name(document) ? "\"" + document + "\"" : "\"-\"";
}

// The index of text in table, added when new.
std::size_t index_in(std::vector<const std::string*>& table, const std::string& text) {
  std::size_t index = 0;
  while (index < table.size() && *table[index] != text) ++index;
  if (index == table.size()) table.push_back(&text);
  return index;
}

void evaluate_alone(WebKitWebView* view, const std::string& expression, const std::string& document, EvalDone done) {
  const std::string script =
      document.empty() ? "(" + expression + "\n)"
                       : "window.__ludoraDocument===" + document_literal(document) + "?(" + expression + "\n):false";
  if (!done) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<EvalDone> finish(static_cast<EvalDone*>(data));
        ErrorSlot error;
        Owned<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (!value) {
          (*finish)(Error{error.text("evaluation failed")});
          return;
        }
        GText json(jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
        (*finish)(text_of(json, "undefined"));
      },
      new EvalDone(std::move(done)));
}

}  // namespace

bool is_document_name(const std::string& name) {
  return name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A batch on its way: its calls, and the life of the page it was sent to.
struct ScriptBatch::Sent {
  std::weak_ptr<ScriptBatch> batch;
  std::uint64_t page_life;
  std::vector<Entry> entries;
};

void ScriptBatch::add(PageCall call, std::string document, EvalDone done) {
  if (view_ == nullptr) {
    if (done) done(Error{"window not found"});
    return;
  }
  // The calls reach the page as text; bytes that are not UTF-8 would reach it as some other text.
  if (!g_utf8_validate(call.arguments.data(), static_cast<gssize>(call.arguments.size()), nullptr)) {
    if (done) done(Error{"arguments that are not UTF-8 text"});
    return;
  }
  entries_.push_back({std::move(call), std::move(document), std::move(done)});
  if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &ScriptBatch::on_turn, this, nullptr);
}

gboolean ScriptBatch::on_turn(gpointer data) {
  auto* self = static_cast<ScriptBatch*>(data);
  self->source_ = 0;
  self->flush();
  return G_SOURCE_REMOVE;
}

// A batch: the start of a function body (batch_runner.js, which defines the loop over the calls
// once per document), its call, and the calls as one JSON text handed to it as its argument
// "calls": data that the page's JSON reader takes far faster than its script compiler would take
// the same as code. The distinct functions and documents are named once each.
void ScriptBatch::flush() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
  if (entries_.empty() || view_ == nullptr) return;
  auto sent = std::make_unique<Sent>(Sent{weak_from_this(), page_life_, std::move(entries_)});
  entries_.clear();

  std::vector<const std::string*> functions;
  std::vector<const std::string*> documents;
  std::string calls;
  std::size_t size = 2;
  for (const auto& entry : sent->entries) size += entry.call.arguments.size() + 16;
  calls.reserve(size);
  calls += '[';
  for (const auto& entry : sent->entries) {
    if (calls.size() > 1) calls += ",\n";
    calls += entry.done ? "[1," : "[0,";
    calls += entry.document.empty() ? std::string("-1") : std::to_string(index_in(documents, entry.document));
    calls += ',';
    calls += std::to_string(index_in(functions, entry.call.function));
    calls += ',';
    calls += entry.call.arguments;
    calls += ']';
  }
  calls += ']';
  std::string function(page_scripts::batch_runner);
  function += "return runBatch([";
  for (const std::string* name : functions) function += "function(){return(" + *name + "\n)},";
  function += "],[";
  for (const std::string* document : documents) function += document_literal(*document) + ",";
  function += "],JSON.parse(calls))";

  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "calls", g_variant_new_string(calls.c_str()));
  webkit_web_view_call_async_javascript_function(view_, function.c_str(), static_cast<gssize>(function.size()),
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 &ScriptBatch::on_batch_done, sent.release());
}

void ScriptBatch::fail_queued(const std::string& why) {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
  auto failed = std::move(entries_);
  entries_.clear();
  for (auto& entry : failed) {
    if (entry.done) entry.done(Error{why});
  }
}

void ScriptBatch::drop() {
  view_ = nullptr;
  fail_queued("window not found");
}

void ScriptBatch::page_died() {
  ++page_life_;
  fail_queued(page_died_text);
}

void ScriptBatch::evaluate(const std::string& script, const std::string& document, EvalDone done) {
  if (view_ == nullptr) {
    if (done) done(Error{"window not found"});
    return;
  }
  flush();
  evaluate_alone(view_, script, document, std::move(done));
}

void ScriptBatch::on_batch_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
  auto* view = WEBKIT_WEB_VIEW(source);
  ErrorSlot error;
  Owned<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(view, result, error.out()));
  GText text(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
  const nlohmann::json outcomes = text ? nlohmann::json::parse(text.get(), nullptr, false) : nlohmann::json();
  if (!outcomes.is_array()) {
    const auto batch = sent->batch.lock();
    // The page died under the batch, or the view went: no call is made again.
    if (!batch || batch->view_ == nullptr || batch->page_life_ != sent->page_life) {
      for (auto& entry : sent->entries) {
        if (entry.done) entry.done(Error{batch && batch->view_ != nullptr ? page_died_text : "window not found"});
      }
      return;
    }
    // The batch as a whole did not run (arguments that do not parse, say): each call alone, as
    // code of its own, so that no call's fault reaches another.
    if (sent->entries.size() == 1) {
      if (sent->entries.front().done) sent->entries.front().done(Error{error.text("evaluation failed")});
      return;
    }
    for (auto& entry : sent->entries) {
      evaluate_alone(view,
                     "(function(g){return typeof g===\"function\"?g.apply(undefined," + entry.call.arguments +
                         "\n):false})(" + entry.call.function + "\n)",
                     entry.document, std::move(entry.done));
    }
    return;
  }
  std::size_t index = 0;
  for (auto& entry : sent->entries) {
    if (!entry.done) continue;
    const nlohmann::json* item = index < outcomes.size() ? &outcomes[index] : nullptr;
    ++index;
    const std::string* outcome = item != nullptr ? item->get_ptr<const std::string*>() : nullptr;
    if (outcome != nullptr && !outcome->empty() && (*outcome)[0] == 'v') {
      entry.done(outcome->substr(1));
    } else {
      entry.done(Error{outcome != nullptr && !outcome->empty() && (*outcome)[0] == 'e' ? outcome->substr(1)
                                                                                       : "evaluation failed"});
    }
  }
}

namespace {

// Shared by the copies of one Reply: the first answer counts, and when the last copy goes
// without one, the page gets an error.
class OneAnswer {
 public:
  OneAnswer(std::weak_ptr<PageReplies> replies, std::uint64_t id) : replies_(std::move(replies)), id_(id) {}
  ~OneAnswer() {
    if (!settled_.exchange(true)) post(nullptr);
  }
  OneAnswer(const OneAnswer&) = delete;
  OneAnswer& operator=(const OneAnswer&) = delete;
  void settle(std::string json) {
    if (!settled_.exchange(true)) post(std::make_shared<std::string>(std::move(json)));
  }

 private:
  void post(std::shared_ptr<std::string> json) {
    MainQueue::instance().post([replies = replies_, id = id_, json]() {
      if (auto alive = replies.lock()) alive->settle(id, json.get());
    });
  }
  std::atomic<bool> settled_{false};
  std::weak_ptr<PageReplies> replies_;
  std::uint64_t id_;
};

}  // namespace

Reply PageReplies::await(WebKitScriptMessageReply* reply, JSCContext* context) {
  const std::uint64_t id = next_id_++;
  waiting_.emplace(id, Waiting{Owned<WebKitScriptMessageReply, &webkit_script_message_reply_unref>(
                                   webkit_script_message_reply_ref(reply)),
                               Owned<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
  auto answer = std::make_shared<OneAnswer>(weak_from_this(), id);
  return [answer](std::string json) { answer->settle(std::move(json)); };
}

void PageReplies::settle(std::uint64_t id, const std::string* json) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;  // ended with its page
  Waiting waiting = std::move(found->second);
  waiting_.erase(found);
  if (auto queued = batch_.lock()) queued->flush();
  if (json == nullptr) {
    webkit_script_message_reply_return_error_message(waiting.reply.get(), "no answer");
    return;
  }
  Owned<JSCValue> value(jsc_value_new_from_json(waiting.context.get(), json->c_str()));
  if (!value) value.reset(jsc_value_new_null(waiting.context.get()));
  webkit_script_message_reply_return_value(waiting.reply.get(), value.get());
}

void PageReplies::page_died() {
  auto ended = std::move(waiting_);
  waiting_.clear();
  for (auto& [id, waiting] : ended)
    webkit_script_message_reply_return_error_message(waiting.reply.get(), page_died_text);
}

}  // namespace ludora::platform::gtk
