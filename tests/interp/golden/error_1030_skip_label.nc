(SKIP searches forward only: a label before the SKIP line is not found)
back
%
SKIP back
M30
