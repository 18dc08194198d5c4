(setup ignoreZPreview=1)
(The preview may ignore Z beyond its limits)
%
G54 G0 Z-190
M30
