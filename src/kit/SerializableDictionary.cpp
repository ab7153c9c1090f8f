// The dictionary itself is a template in the header; this file gives the shared base its home
// and checks that the common instantiations compile.
#include "kit/SerializableDictionary.h"

namespace QUORIX {

template class SerializableDictionary<std::string, int>;
template class SerializableDictionary<std::string, std::string>;

}  // namespace QUORIX
