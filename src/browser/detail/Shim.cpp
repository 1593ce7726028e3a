/*
 * Writes the scripts a page runs and converts values between JSON and JsValue for calls across the
 * bridge. buildShim fills a script template; on an admitted page the script defines the listed
 * functions on window, which pack their arguments with enc and send them through the binding or,
 * for synchronous ones, in a blocking request. decodeCall reads such a pack, and encodeValue
 * produces the form that the script's dec turns back into a value. The tags must therefore agree
 * in enc, dec, encodeValue and decodeAt. originOf stands apart and reduces a URL to its origin.
 */
#include "browser/detail/Shim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace orvane::devtools {

namespace {

// Deep enough for any list a page hands us; deeper input is cut to an empty array
// by the script and refused here.
constexpr int kMaxValueDepth = 8;

// A JSON string is also a JavaScript string literal, so the result carries its own quotes and can
// be put straight into a script. Invalid UTF-8 is replaced, where dump would otherwise throw.
std::string jsString(std::string_view text)
{
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The script keeps its own references to what it uses, so a page that replaces
// JSON.stringify or XMLHttpRequest later can't bend the bridge.
constexpr std::string_view kShimBody = R"JS(
  var w = window, B = w[@@BINDING@@];
  try { delete w[@@BINDING@@]; } catch (e) {}
  if (typeof B !== 'function' || w !== w.top) return;
  var ok = false;
  try {
    var loc = w.location;
    if (loc.protocol === 'file:') {
      var path = decodeURIComponent(loc.pathname);
      ok = @@LOCAL@@ !== '' && loc.host === '' && path.indexOf(@@LOCAL@@ + '/') === 0 && path.indexOf('/../') < 0;
    } else {
      ok = @@ORIGINS@@.indexOf(loc.origin) >= 0;
    }
  } catch (e) { ok = false; }
  if (!ok) return;
  var syncPrefix = loc.protocol === 'file:' ? @@PREFIX@@ : loc.origin + @@PATH@@;
  var stringify = JSON.stringify, parse = JSON.parse, isArray = Array.isArray, isInteger = Number.isInteger,
      same = Object.is, define = Object.defineProperty, apply = Reflect.apply, encodeName = encodeURIComponent,
      XHR = XMLHttpRequest, xp = XHR.prototype, xOpen = xp.open, xSend = xp.send, xHeader = xp.setRequestHeader,
      xText = Object.getOwnPropertyDescriptor(xp, 'responseText').get,
      xStatus = Object.getOwnPropertyDescriptor(xp, 'status').get;
  var doc = Math.random().toString(36).slice(2) + '.' + Date.now().toString(36), seq = 0;
  function enc(v, depth) {
    try {
      if (v === undefined) return ['u'];
      if (v === null) return ['n'];
      var t = typeof v;
      if (t === 'string') return ['s', v];
      if (t === 'boolean') return ['b', v];
      if (t === 'number') {
        if (isInteger(v) && v >= -2147483648 && v <= 2147483647 && !same(v, -0)) return ['i', v];
        return ['d', isFinite(v) ? v : String(v)];
      }
      if (t === 'function') return ['f'];
      if (isArray(v)) {
        var out = [];
        if (depth < @@MAXDEPTH@@) for (var i = 0; i < v.length; i++) out.push(enc(v[i], depth + 1));
        return ['a', out];
      }
      return ['o'];
    } catch (e) { return ['u']; }
  }
  function dec(e) {
    switch (e && e[0]) {
      case 'n': return null;
      case 'b': case 'i': case 's': return e[1];
      case 'd': return typeof e[1] === 'string' ? Number(e[1]) : e[1];
      case 'a': var out = []; for (var i = 0; i < e[1].length; i++) out.push(dec(e[1][i])); return out;
      case 'o': return {};
      default: return undefined;
    }
  }
  function pack(name, list, sync) {
    var a = [];
    for (var i = 0; i < list.length; i++) a.push(enc(list[i], 0));
    return stringify({f: name, a: a, q: seq, d: doc, s: sync});
  }
  function callAsync(name, list) {
    seq++;
    apply(B, w, [pack(name, list, false)]);
  }
  function callSync(name, list) {
    try {
      var x = new XHR();
      apply(xOpen, x, ['POST', syncPrefix + encodeName(name), false]);
      apply(xHeader, x, ['Content-Type', 'text/plain;charset=UTF-8']);
      apply(xSend, x, [pack(name, list, true)]);
      if (apply(xStatus, x, []) !== 200) return undefined;
      return dec(parse(apply(xText, x, [])));
    } catch (e) { return undefined; }
  }
  function install(name, readOnly, sync) {
    var f = sync ? function () { return callSync(name, arguments); }
                 : function () { callAsync(name, arguments); };
    define(w, name, {value: f, writable: !readOnly, enumerable: true, configurable: true});
  }
  var table = @@FUNCTIONS@@;
  for (var i = 0; i < table.length; i++) install(table[i][0], table[i][1], table[i][2]);
  try { (0, eval)(@@SCRIPT@@); } catch (e) {}
)JS";

// One pass, so a value that happens to hold a marker is never filled again.
std::string fillTemplate(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values)
{
    // For "a@@X@@b" with X set to 1, open is 1 and close is 4, so "a" and "1" are written and the
    // search goes on at "b". Output is never searched again.
    std::string out;
    out.reserve(text.size() + 1024);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("@@", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find("@@", open + 2);
        if (close == std::string_view::npos) break;
        const std::string_view key = text.substr(open + 2, close - open - 2);
        out.append(text.substr(at, open - at));
        bool known = false;
        for (const auto& [name, value] : values) {
            if (name == key) {
                out += value;
                known = true;
                break;
            }
        }
        // An unknown marker is copied as it stands, with both of its "@@".
        if (!known) out.append(text.substr(open, close + 2 - open));
        at = close + 2;
    }
    out.append(text.substr(at));
    return out;
}

} // namespace

// The order inside the script matters. It takes the binding and tries to delete it from window
// before any check, returns in subframes and on pages that aren't admitted, then installs the
// functions, and runs documentScript last so that it can already call them. An exception from
// documentScript is swallowed.
std::string buildShim(const ShimConfig& config)
{
    Json functions = Json::array();
    // Each row is name, read-only, synchronous; the script's install loop reads them by position,
    // so the order here must match it.
    for (const WindowFunction& f : config.functions)
        functions.push_back(Json::array({f.name, f.readOnly, f.mode == FunctionMode::sync}));
    // The script looks for location.origin in this list by exact match, so an entry has to be
    // spelled as the browser writes an origin: lower case, without a path or a default port.
    Json origins = Json::array();
    for (const std::string& origin : config.allowedOrigins) origins.push_back(origin);

    // The values bring their own quotes, so the markers in the template stand bare. The script
    // adds a '/' to localFolder before comparing: /srv/ui admits /srv/ui/a.html but not
    // /srv/ui2/a.html, so the folder is expected without a trailing slash.
    const std::string body = fillTemplate(kShimBody, {
        {"BINDING", jsString(kBindingName)},
        {"PREFIX", jsString(kBridgeUrlPrefix)},
        {"PATH", jsString(kBridgePath)},
        {"MAXDEPTH", std::to_string(kMaxValueDepth)},
        {"LOCAL", jsString(config.localFolder)},
        {"ORIGINS", origins.dump(-1, ' ', false, Json::error_handler_t::replace)},
        {"FUNCTIONS", functions.dump(-1, ' ', false, Json::error_handler_t::replace)},
        {"SCRIPT", jsString(config.documentScript)},
    });
    // The wrapper function keeps the script's variables off window. documentScript goes through an
    // indirect eval, so it runs in the global scope and not inside this wrapper.
    return "(function () {\n  'use strict';" + body + "})();\n";
}

// The binding must already be on window when this runs, or the script returns at once. It watches
// the whole document, since the title element may not exist yet or may be replaced later. An empty
// title is reported as the page's address. The comparison uses the shortened title, so a change
// past the first 4096 characters sends no report.
std::string titleWatcherScript()
{
    // A MutationObserver batches changes per task, so a busy page costs one
    // title read per batch.
    return "(function () {\n"
           "  if (window !== window.top) return;\n"
           "  var report = window[" + jsString(kTitleBinding) + "], last = null;\n"
           "  if (typeof report !== 'function') return;\n"
           "  function check() {\n"
           "    var title = document.title || location.href;\n"
           "    if (title.length > 4096) title = title.slice(0, 4096);\n"
           "    if (title !== last) { last = title; report(title); }\n"
           "  }\n"
           "  new MutationObserver(check).observe(document, {subtree: true, childList: true, characterData: true});\n"
           "  document.addEventListener('DOMContentLoaded', check);\n"
           "})();\n";
}

// Gives each value as an array of a one-letter tag and, where needed, a payload: the integer 5
// becomes ["i",5] and null becomes ["n"]. Objects and functions send only their tag, so their
// contents don't cross; dec turns them into {} and undefined.
Json encodeValue(const JsValue& value)
{
    switch (value.type()) {
    case JsValue::Type::undefined: return Json::array({"u"});
    case JsValue::Type::null: return Json::array({"n"});
    case JsValue::Type::boolean: return Json::array({"b", value.boolValue()});
    case JsValue::Type::integer: return Json::array({"i", value.intValue()});
    case JsValue::Type::number: {
        const double d = value.doubleValue();
        // JSON has no NaN or infinities, and nlohmann would write them as null. They go as
        // strings, which dec passes to Number(); enc uses the same three spellings for the way
        // back.
        if (std::isnan(d)) return Json::array({"d", "NaN"});
        if (std::isinf(d)) return Json::array({"d", d > 0 ? "Infinity" : "-Infinity"});
        return Json::array({"d", d});
    }
    case JsValue::Type::string: return Json::array({"s", value.stringValue()});
    case JsValue::Type::array: {
        Json items = Json::array();
        // Items carry their own tags, so [1, "x"] becomes ["a",[["i",1],["s","x"]]].
        for (const JsValue& item : value.items()) items.push_back(encodeValue(item));
        return Json::array({"a", std::move(items)});
    }
    case JsValue::Type::object: return Json::array({"o"});
    case JsValue::Type::function: return Json::array({"f"});
    }
    return Json::array({"u"});
}

namespace {

// Reverses the tagging and checks that each payload has the kind its tag calls for, because the
// text comes from the page. depth counts the arrays around this value and is 0 for an argument
// itself.
Result<JsValue> decodeAt(const Json& tagged, int depth)
{
    // The tests run in this order so that tagged[0] is touched only on a non-empty array.
    if (!tagged.is_array() || tagged.empty() || !tagged[0].is_string())
        return Error{Errc::badData, "bridge value is not a tagged array"};
    const std::string& tag = tagged[0].get_ref<const std::string&>();
    const Json* payload = tagged.size() > 1 ? &tagged[1] : nullptr;
    if (tag == "u") return JsValue();
    if (tag == "n") return JsValue::makeNull();
    if (tag == "o") return JsValue::makeObject();
    if (tag == "f") return JsValue::makeFunction();
    // The four tags above stand alone; from here on a second element is required.
    if (!payload) return Error{Errc::badData, "bridge value without payload"};
    if (tag == "b" && payload->is_boolean()) return JsValue::fromBool(payload->get<bool>());
    if (tag == "s" && payload->is_string()) return JsValue::fromString(payload->get<std::string>());
    // The clamp to INT64_MAX keeps huge values huge. 18446744073709551615 cast directly would
    // become -1 and pass the range test; clamped, it is refused.
    if (tag == "i" && payload->is_number_integer()) {
        // nlohmann reads every non-negative integer as unsigned.
        const auto wide = payload->is_number_unsigned()
            ? static_cast<std::int64_t>(std::min<std::uint64_t>(payload->get<std::uint64_t>(), INT64_MAX))
            : payload->get<std::int64_t>();
        if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
            return Error{Errc::badData, "bridge integer outside 32 bits"};
        return JsValue::fromInt(static_cast<std::int32_t>(wide));
    }
    if (tag == "d") {
        // Whole numbers count too: enc tags 3000000000 as "d" because it exceeds 32 bits, and its
        // JSON text has no fraction, so nlohmann holds it as an integer.
        if (payload->is_number()) return JsValue::fromDouble(payload->get<double>());
        if (payload->is_string()) {
            const std::string& text = payload->get_ref<const std::string&>();
            if (text == "NaN") return JsValue::fromDouble(std::numeric_limits<double>::quiet_NaN());
            if (text == "Infinity") return JsValue::fromDouble(std::numeric_limits<double>::infinity());
            if (text == "-Infinity") return JsValue::fromDouble(-std::numeric_limits<double>::infinity());
        }
        return Error{Errc::badData, "bridge number is malformed"};
    }
    if (tag == "a" && payload->is_array()) {
        // The outermost array has depth 0, so eight nested levels decode and a ninth is refused,
        // even an empty one. One refused array fails the whole value.
        if (depth >= kMaxValueDepth) return Error{Errc::badData, "bridge array nested too deeply"};
        std::vector<JsValue> items;
        items.reserve(payload->size());
        for (const Json& item : *payload) {
            auto decoded = decodeAt(item, depth + 1);
            if (!decoded) return decoded.error();
            items.push_back(std::move(decoded.value()));
        }
        return JsValue::fromArray(std::move(items));
    }
    return Error{Errc::badData, "bridge value has an unknown tag"};
}

} // namespace

Result<JsValue> decodeValue(const Json& tagged)
{
    return decodeAt(tagged, 0);
}

// Reads what the script's pack writes: f is the name, a the arguments, q the sequence, d the
// document and s the synchronous flag. An asynchronous call raises the sequence first and a
// synchronous one sends it as it stands, so after three asynchronous calls a synchronous one
// carries 3. The document text is made anew each time the script runs, and the count starts again
// with it.
Result<CallPayload> decodeCall(std::string_view text)
{
    auto parsed = parseJson(text);
    if (!parsed) return parsed.error();
    const Json& json = parsed.value();
    if (!json.is_object()) return Error{Errc::badData, "bridge call is not an object"};
    const auto name = json.find("f");
    const auto args = json.find("a");
    if (name == json.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return Error{Errc::badData, "bridge call without a name"};
    if (args == json.end() || !args->is_array()) return Error{Errc::badData, "bridge call without arguments"};

    CallPayload call;
    call.name = name->get<std::string>();
    call.args.reserve(args->size());
    // One argument that can't be decoded fails the call, so a handler never sees a shortened or
    // shifted list.
    for (const Json& arg : *args) {
        auto value = decodeValue(arg);
        if (!value) return value.error();
        call.args.push_back(std::move(value.value()));
    }
    // The last three keys are optional: a missing one, or one of the wrong type, leaves the
    // field's default. is_number_integer is also true for unsigned values, so they are excluded
    // here and clamped in the next branch.
    if (const auto q = json.find("q"); q != json.end() && q->is_number_integer() && !q->is_number_unsigned())
        call.sequence = q->get<std::int64_t>();
    else if (q != json.end() && q->is_number_unsigned())
        call.sequence = static_cast<std::int64_t>(std::min<std::uint64_t>(q->get<std::uint64_t>(), INT64_MAX));
    if (const auto d = json.find("d"); d != json.end() && d->is_string()) call.document = d->get<std::string>();
    if (const auto s = json.find("s"); s != json.end() && s->is_boolean()) call.synchronous = s->get<bool>();
    return call;
}

// Returns scheme, host and any non-default port, in lower case, or an empty string when the URL
// has no origin it can name. So "about:blank" gives an empty string, since no "//" follows its
// colon, and a caller has to treat that as no match.
std::string originOf(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        // A character that can't be in a scheme means the colon belongs to something else, such as
        // a path.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A file URL ends here, so its host and path play no part and all file URLs share one origin.
    if (scheme == "file") return "file://";
    if (url.substr(colon + 1, 2) != "//") return {};
    std::string_view authority = url.substr(colon + 3);
    // The backslash is in the set because browsers treat it like a slash in web URLs; otherwise
    // the host found here could differ from the one the browser contacts.
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    // User name and password come before the host. The last '@' is the divider, since an earlier
    // one may be part of the password.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // The address itself contains colons, so looking for the last one would cut it apart. The
    // closing bracket marks the end of the host, and only a port may follow it.
    if (!authority.empty() && authority.front() == '[') {   // IPv6 literal
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return {};
            port = authority.substr(close + 2);
        }
    } else if (const std::size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    if (host.empty()) return {};
    // An empty port passes, so a host followed by a bare colon gets the same origin as the host
    // alone.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return {};
    std::string origin = scheme + "://";
    for (char c : host) origin.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    // Leading zeros are gone by now, so 0443 on https compares as 443 and is left out, while 8080
    // stays. Other schemes have no default here and keep any port they give.
    const bool defaultPort = port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    if (!defaultPort) {
        origin += ':';
        origin += port;
    }
    return origin;
}

} // namespace orvane::devtools
