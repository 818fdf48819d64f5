module m(
  wire x,
  input y
);