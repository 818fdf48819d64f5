module m(a, b);
input a;
output b;