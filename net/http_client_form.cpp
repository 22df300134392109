// The request text of a multipart/form-data POST.
#include "net/http_client.h"

#include <cstdarg>
#include <cstring>

#include "core/random.h"

namespace {

// A name ends its quoted parameter at '"' and its header line at CR or LF: such a name
// would write header lines of its own.
bool IsSafeFieldName(const char* name) { return strpbrk(name, "\r\n\"") == nullptr; }

// The fields of a null-ended array, handed to visit (name, value) in order.
struct FieldArray {
  const FormField* fields;
  template <class Visit> void operator()(Visit visit) const {
    for (const FormField* field = fields; field != nullptr && field->name != nullptr; ++field) {
      visit(field->name, field->value);
    }
  }
};

// The fields of name, value arguments ending with a null name; each pass reads a copy.
struct FieldArguments {
  const char* first;
  va_list* pairs;
  template <class Visit> void operator()(Visit visit) const {
    va_list rest;
    va_copy(rest, *pairs);
    for (const char* name = first; name != nullptr; name = va_arg(rest, const char*)) {
      visit(name, va_arg(rest, const char*));
    }
    va_end(rest);
  }
};

// A boundary that no value contains: a value holding the boundary line would add fields
// of its own. A value holds only so many distinct boundaries, so the search ends.
template <class Fields> String PickBoundary(const Fields& fields) {
  for (;;) {
    const uint64_t bits = RandomNext64();
    String boundary = String::FromFormatA("vq%08x%08x", static_cast<unsigned>(bits >> 32),
                                          static_cast<unsigned>(bits & 0xFFFFFFFFu));
    bool contained = false;
    fields([&](const char*, const char* value) {
      contained = contained || (value != nullptr && strstr(value, boundary.TextA()) != nullptr);
    });
    if (!contained) return boundary;
  }
}

template <class Fields> bool BuildFormData(String* out, const Fields& fields) {
  out->Free();
  bool safe = true;
  fields([&](const char* name, const char*) { safe = safe && IsSafeFieldName(name); });
  if (!safe) return false;
  const String boundary = PickBoundary(fields);
  String body;
  fields([&](const char* name, const char* value) {
    body.AppendManyA("--", boundary.TextA(), "\r\nContent-Disposition: form-data; name=\"", name, "\"\r\n\r\n",
                     value ? value : "", "\r\n", nullptr);
  });
  body.AppendManyA("--", boundary.TextA(), "--\r\n", nullptr);
  out->FormatA("Content-Type: multipart/form-data; boundary=%s\r\nContent-Length: %d\r\n\r\n", boundary.TextA(),
               body.Length());
  out->Append(body);
  return true;
}

}  // namespace

bool BuildMultipartFormData(String* out, const FormField* fields) { return BuildFormData(out, FieldArray{fields}); }

bool BuildMultipartFormDataV(String* out, const char* name, ...) {
  va_list pairs;
  va_start(pairs, name);
  const bool built = BuildFormData(out, FieldArguments{name, &pairs});
  va_end(pairs);
  return built;
}
