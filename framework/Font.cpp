#include "framework/Font.h"

IMPLEMENT_DYNAMIC(CFont, CGdiObject)
