// Plays a tune from the kit's text source into a WAV file:
//   kst-tune SOURCE OUTPUT.wav
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/tune/tune_source.h"
#include "tools/wav/wav_writer.h"

// Exits with 2 for a wrong argument count and 1 when reading, rendering or writing fails. The
// output path is first touched after the whole tune has rendered, so an error in the source leaves
// an existing WAV as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-tune SOURCE OUTPUT.wav\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kst-tune: cannot open %s\n", argv[1]);
    return 1;
  }
  // Reads raw bytes to the end of the file; the binary mode above keeps line endings as they are
  // stored.
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kit::Tune tune;
  std::string error;
  if (!Kit::RenderTuneSource(source, tune, error)) {
    std::fprintf(stderr, "kst-tune: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!Kit::Wav::WriteFile(argv[2], Kit::TuneWavBytes(tune))) {
    std::fprintf(stderr, "kst-tune: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
