(M50 without P)
%
M50
