// Benchmark helper: times the '*' search of "a*" repeated 6, 8 and 10 times then "c" in 40 'a', and in longer texts.
#include <cstdio>
#include <string>

#include "core/platform.h"
#include "core/text_search.h"

namespace {

double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds per search, over enough searches to last about a tenth of a second.
double TimeSearch(const std::string& text, const std::string& pattern, int& result) {
  int rounds = 1;
  for (;;) {
    const double begin = Seconds();
    for (int i = 0; i < rounds; ++i) {
      result = FindInTextA(text.c_str(), static_cast<int>(text.size()), pattern.c_str(), kMeasureLength, 0,
                           kSearchStar, nullptr);
    }
    const double spent = Seconds() - begin;
    if (spent >= 0.1 || rounds >= (1 << 24)) return spent / rounds;
    rounds *= 2;
  }
}

}  // namespace

int main() {
  const std::string text(40, 'a');
  double first = 0;
  for (int stars : {6, 8, 10}) {
    std::string pattern;
    for (int i = 0; i < stars; ++i) pattern += "a*";
    pattern += "c";
    int result = 0;
    const double perSearch = TimeSearch(text, pattern, result);
    if (first == 0) first = perSearch;
    std::printf("\"a*\" x %2d then \"c\" in 40 'a': %.9f s per search (result %d), %.2f x the 6-star time\n", stars,
                perSearch, result, perSearch / first);
  }
  // The cost follows the text's length: ten times the text, about ten times the time.
  std::string pattern;
  for (int i = 0; i < 10; ++i) pattern += "a*";
  pattern += "c";
  double shorter = 0;
  for (int length : {10000, 100000}) {
    int result = 0;
    const double perSearch = TimeSearch(std::string(length, 'a'), pattern, result);
    if (shorter == 0) shorter = perSearch;
    std::printf("\"a*\" x 10 then \"c\" in %6d 'a': %.6f s per search (result %d), %.2f x the 10000 time\n", length,
                perSearch, result, perSearch / shorter);
  }
  return 0;
}
