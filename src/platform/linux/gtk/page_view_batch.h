#pragma once
// The calls and evaluations that reach one view's page, and the answers its page waits for: the
// calls of one turn of the main loop made as one script, and each answer given after the
// scripts queued before it.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux/gtk/glib_handles.h"

namespace ludora::platform::gtk {

// A document's name as the page side gives it: 32 lowercase hexadecimal digits.
bool is_document_name(const std::string& name);

// The calls queued for one view during a turn of the main loop, made at the next turn by one
// script that carries them as data: one evaluation costs about the same for one call as for
// thousands, where code of its own for each call would cost a parse and a compile each. Each
// call runs in a try block of its own and keeps its own outcome and its own document check.
// Main thread only.
class ScriptBatch : public std::enable_shared_from_this<ScriptBatch> {
 public:
  explicit ScriptBatch(WebKitWebView* view) : view_(view) {}
  ~ScriptBatch() { drop(); }
  ScriptBatch(const ScriptBatch&) = delete;
  ScriptBatch& operator=(const ScriptBatch&) = delete;

  void add(PageCall call, std::string document, EvalDone done);
  // Sends what is queued now: whatever reaches the page next goes after it.
  void flush();
  // The view is gone: what is queued fails, and so does all that comes later.
  void drop();
  // The page's document died with its web process: what is queued and what is on its way fail,
  // and none of it is made again in the document that replaces it.
  void page_died();
  // One expression evaluated on its own, after what is queued.
  void evaluate(const std::string& script, const std::string& document, EvalDone done);

 private:
  struct Entry {
    PageCall call;
    std::string document;
    EvalDone done;
  };
  struct Sent;

  static gboolean on_turn(gpointer self);
  static void on_batch_done(GObject* source, GAsyncResult* result, gpointer sent);
  void fail_queued(const std::string& why);

  WebKitWebView* view_;
  std::vector<Entry> entries_;
  guint source_ = 0;
  std::uint64_t page_life_ = 0;  // counts the deaths of the page, so that a batch sent before one is known
};

// The answers the page waits for: each settles its promise exactly once, on the main thread,
// after the scripts queued for the page before it; an answer never given settles with an error.
// When the page dies, every answer still awaited ends at once and a later one goes nowhere.
class PageReplies : public std::enable_shared_from_this<PageReplies> {
 public:
  explicit PageReplies(std::weak_ptr<ScriptBatch> batch) : batch_(std::move(batch)) {}

  // Main thread; the answer to one message, to be given from any thread.
  Reply await(WebKitScriptMessageReply* reply, JSCContext* context);
  // Main thread; every answer still awaited ends with an error.
  void page_died();
  // Main thread: the answer to the message of that id, as JSON text, or an error without one.
  void settle(std::uint64_t id, const std::string* json);

 private:
  struct Waiting {
    Owned<WebKitScriptMessageReply, &webkit_script_message_reply_unref> reply;
    Owned<JSCContext> context;
  };
  std::weak_ptr<ScriptBatch> batch_;
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 1;
};

}  // namespace ludora::platform::gtk
