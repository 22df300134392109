// The request text of a multipart/form-data POST.
#include "net/http_client.h"

#include <cstdarg>

namespace {

void AppendFormField(String& body, const char* name, const char* value) {
  body.AppendManyA("--AaB03x\r\nContent-Disposition: form-data; name=\"", name, "\"\r\n\r\n", value ? value : "",
                   "\r\n", nullptr);
}

void FinishFormData(String* out, String& body) {
  body.AppendManyA("--AaB03x--\r\n", nullptr);
  out->FormatA("Content-Type: multipart/form-data; boundary=AaB03x\r\nContent-Length: %d\r\n\r\n", body.Length());
  out->Append(body);
}

}  // namespace

void BuildMultipartFormData(String* out, const FormField* fields) {
  String body;
  for (const FormField* field = fields; field != nullptr && field->name != nullptr; ++field) {
    AppendFormField(body, field->name, field->value);
  }
  FinishFormData(out, body);
}

void BuildMultipartFormDataV(String* out, const char* name, ...) {
  va_list pairs;
  va_start(pairs, name);
  String body;
  for (const char* field = name; field != nullptr; field = va_arg(pairs, const char*)) {
    AppendFormField(body, field, va_arg(pairs, const char*));
  }
  va_end(pairs);
  FinishFormData(out, body);
}
