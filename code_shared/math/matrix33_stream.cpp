#include "code_shared/math/matrix33_stream.h"

CBaseStreamIn& StreamReadMatrix33(CBaseStreamIn& stream, CMatMatrix33& matrix) {
  // The failed mark is sticky, so it is cleared for the nine reads to learn
  // whether they all succeeded and put back afterwards.
  const bool failedBefore = stream.HasFailed();
  stream.ClearFailed();
  CMatMatrix33 read = matrix;
  float* const fields[9] = {&read.m00, &read.m01, &read.m02, &read.m10, &read.m11,
                            &read.m12, &read.m20, &read.m21, &read.m22};
  for (float* field : fields) StreamReadF32(stream, *field);
  if (!stream.HasFailed()) matrix = read;
  if (failedBefore) stream.SetFailed();
  return stream;
}
