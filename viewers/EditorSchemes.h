// The syntax schemes of the secure text editor: which "EDITOR_XML_SETTINGS" resource
// colours and outlines a file, chosen by its extension, and whether the scheme's text is
// tagged (HTML, XML: tag colouring and element folding).
#pragma once

#include "framework/base/String.h"

struct EditorScheme {
    UINT nResourceId = 0;   // 0: no scheme
    BOOL bTags = FALSE;
};

// The scheme of a file name by its extension (any case); no scheme for others.
EditorScheme FindEditorScheme(const CString& fileName);
// The settings text of a scheme resource (ANSI text of the thread's code page); empty
// when the resource is missing.
CString LoadEditorSchemeText(UINT nResourceId);
