(setup StopOnError=1)
(With StopOnError the preview stops as a run would)
%
G54 G0 X10
G0 Z-190
M30
