#include "sample_manager.h"

#include "lumenToolsError.h"

namespace Qx {
namespace Kel {
namespace Trace {

void* Decoder::GetPreprocessResult()
{
    throw Lumen::lumenToolsError("Data not preprocessed.", Lumen::lumenToolsErrorIF::Error);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
