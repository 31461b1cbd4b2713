#include "framework/gdi/Font.h"

IMPLEMENT_DYNAMIC(CFont, CGdiObject)
