(A drilling cycle without its macro file is not supported)
%
G54 G0 X10 Y10 Z5
G81 Z-5
M30
