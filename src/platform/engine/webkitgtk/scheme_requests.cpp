// Requests of the application scheme, answered through WebResourceRequested.
#include "platform/engine/webkitgtk/content_input_stream.h"
#include "platform/engine/webkitgtk/engine_internal.h"
#include "platform/engine/webkitgtk/event_args.h"
#include "platform/engine/webkitgtk/view_support.h"

namespace kru::engine {

// Takes a request through three steps in order: a cancelled navigation's refusal, then bridge
// requests, then the host through AnswerAppRequest. A missing answer becomes 404 "Not Found" with
// an empty body stream.
void WebViewHost::HandleSchemeRequest(WebKitURISchemeRequest* request) {
  ComPtr<WebViewHost> keep(this);
  const std::string engineUri = webkit_uri_scheme_request_get_uri(request);
  // RaiseNavigationStarting sets cancelledUri_ when a navigation is cancelled. Only the first
  // request for that URI is refused, as CANCELLED, so OnLoadFailed keeps the page and shows no
  // error page. Clearing it lets later requests for the same URI load.
  if (!cancelledUri_.empty() && engineUri == cancelledUri_) {
    cancelledUri_.clear();
    GError* error =
        g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "Cancelled");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (AnswerBridgeRequest(request, engineUri)) return;
  // Only the pending top-document navigation counts as Document; every other request has its
  // context guessed from its URI.
  const WebResourceContext context = engineUri == pendingNavigationUri_
                                         ? WebResourceContext::Document
                                         : GuessResourceContext(engineUri);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  ComPtr<WebResourceResponse> response =
      AnswerAppRequest(engineUri, context, method ? method : "GET",
                       HeadersFromSoup(webkit_uri_scheme_request_get_http_headers(request)), body);
  // The body stream is released here, after AnswerAppRequest has read it.
  if (body) g_object_unref(body);

  int status = 404;
  std::string reason = "Not Found";
  std::vector<std::pair<std::string, std::string>> headers;
  if (response) {
    status = response->status();
    reason = response->reason();
    headers = response->headers().items();
  }
  // ResponseBodyStream fills in the length; -1 leaves the length unknown to WebKit.
  gint64 length = -1;
  GInputStream* stream =
      ResponseBodyStream(response ? response->content() : nullptr,
                         webkit_uri_scheme_request_get_web_view(request), &length);
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(status), reason.c_str());
  SoupMessageHeaders* soup = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  bool hasOrigin = false;
  // Every header is copied in order, duplicates included. Content-Type is also set as the
  // response's content type.
  for (const auto& [name, value] : headers) {
    if (HeaderNameEquals(name, "Content-Type"))
      webkit_uri_scheme_response_set_content_type(out, value.c_str());
    if (HeaderNameEquals(name, "Access-Control-Allow-Origin")) hasOrigin = true;
    soup_message_headers_append(soup, name.c_str(), value.c_str());
  }
  // Fetch and module scripts of the application's own origin need this to read the body.
  if (!hasOrigin) soup_message_headers_append(soup, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(out, soup);
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
}

// Returns null when the URI is not of the application scheme, when no handler is registered, or
// when no filter matches the URI and context. The caller turns null into a 404. The whole request
// body is read into the request before the event is raised.
ComPtr<WebResourceResponse> WebViewHost::AnswerAppRequest(const std::string& engineUri,
                                                          WebResourceContext context,
                                                          const std::string& method,
                                                          ComPtr<HttpHeaders> headers,
                                                          GInputStream* body) {
  if (!IsAppUri(engineUri) || events_.WebResourceRequested.empty()) return {};
  const std::string publicUri = ToPublicUri(engineUri);
  if (!FiltersMatch(filters_, publicUri, context)) return {};
  auto req = MakeCom<WebResourceRequest>(publicUri, method, std::move(headers), ReadAll(body));
  auto args = MakeCom<WebResourceRequestedArgs>(req, context);
  events_.WebResourceRequested.Raise(static_cast<ICoreWebView2*>(this), args.get());
  return args->response;
}

}  // namespace kru::engine
