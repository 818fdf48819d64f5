module a(input x)
module b(input y);