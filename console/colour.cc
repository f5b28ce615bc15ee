// Placeholder until the colour-coded writer lands.
