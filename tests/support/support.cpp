// Anchors the support library; the doubles are mostly header-only.
