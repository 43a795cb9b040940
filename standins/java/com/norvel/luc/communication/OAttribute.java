package com.norvel.luc.communication;

import java.util.ArrayList;
import java.util.List;

/** One attribute: an identifier and its values, in order. */
public class OAttribute {
    private final String id;
    private final List<String> values = new ArrayList<>();

    public OAttribute(String id) {
        this.id = id;
    }

    public void addValue(String value) {
        values.add(value);
    }

    public String getID() {
        return id;
    }

    public int getNumValues() {
        return values.size();
    }

    public String getNthValue(int index) {
        return values.get(index);
    }

    @Override
    public String toString() {
        return id + "=" + values;
    }
}
