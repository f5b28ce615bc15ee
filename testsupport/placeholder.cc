// Placeholder until the fixture library lands.
