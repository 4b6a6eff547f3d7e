/*
 * Holds one process-wide message handler behind a mutex; it prints to stderr until it is replaced.
 * MessagesNamingPath puts a handler in front of the previous one that rewrites a path in each
 * text, and puts the previous one back when it is destroyed.
 */
#include "base/Messages.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "base/Status.h"

namespace filamorph {
namespace {

std::mutex handlerMutex;

MessageHandler& currentHandler() {
  static MessageHandler handler = [](const std::string& text, MessageSeverity) {
    std::fprintf(stderr, "%s\n", text.c_str());
  };
  return handler;
}

}  // namespace

void showMessage(const std::string& text, MessageSeverity severity) {
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(handlerMutex);
    // The handler is copied under the lock and called outside it, so a handler that blocks in a
    // modal box, or calls setMessageHandler itself, does not hold the mutex.
    handler = currentHandler();
  }
  if (handler) handler(text, severity);
}

MessageHandler setMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(handlerMutex);
  return std::exchange(currentHandler(), std::move(handler));
}

MessagesNamingPath::MessagesNamingPath(std::string path, std::string name) {
  // Shared so that the lambda can reach the previous handler, which is known only once
  // setMessageHandler has returned it.
  auto previous = std::make_shared<MessageHandler>();
  *previous = setMessageHandler(
      [previous, path = std::move(path), name = std::move(name)](const std::string& text, MessageSeverity severity) {
        if (*previous) (*previous)(pathNamed(text, path, name), severity);
      });
  previous_ = *previous;
}

MessagesNamingPath::~MessagesNamingPath() {
  setMessageHandler(std::move(previous_));
}

}  // namespace filamorph
